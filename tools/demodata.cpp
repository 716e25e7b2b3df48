/*
 * Fills a database with invented but repeatable demo rows. A Demo object, seeded from the options,
 * first inserts the fixed lookup texts and keeps their new ids. It then inserts patients, their
 * parents and siblings, weekly sessions, the toys used in each session, and several follow-up rows
 * per patient, picking lookup ids and list texts at random. Patient ids come from GEN_PACIENTE;
 * every other batch draws one block of ids from GERADOR. One generator feeds every random choice
 * in a fixed order, so the same seed and options give the same rows, and moving any pick shifts
 * every value drawn after it.
 */
#include "tools/demodata.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

namespace {

// Names for patients and siblings; each patient's e-mail is also built from the chosen one.
const QStringList kFirstNames = {"Ana",      "Beatriz",  "Caio",    "Daniel",    "Eduarda",  "Felipe",
                                 "Gabriela", "Heitor",   "Isabela", "João",      "Júlia",    "Lucas",
                                 "Manuela",  "Mateus",   "Nicole",  "Otávio",    "Pedro",    "Rafaela",
                                 "Samuel",   "Sofia",    "Thiago",  "Valentina", "Vinícius", "Yasmin",
                                 "Lívia",    "Bernardo", "Cecília", "Davi",      "Helena",   "Lorenzo"};
// Each patient name takes two surnames drawn independently, so both may be the same.
const QStringList kSurnames = {"Almeida", "Barbosa", "Cardoso", "Costa",    "Dias",    "Ferreira", "Gomes",
                               "Lima",    "Martins", "Melo",    "Oliveira", "Pereira", "Ribeiro",  "Rocha",
                               "Santos",  "Silva",   "Souza",   "Teixeira", "Araújo",  "Conceição"};
// Fathers' first names, used for the even-numbered PAIS rows (TIPO "P").
const QStringList kParentNames = {"Carlos", "Marcos",  "Roberto",  "Paulo",
                                  "André",  "Ricardo", "Fernando", "Sérgio"};
// Mothers' first names, used for the odd-numbered PAIS rows (TIPO "M").
const QStringList kMotherNames = {"Maria",   "Cláudia", "Patrícia", "Fernanda",
                                  "Luciana", "Adriana", "Renata",   "Simone"};
const QStringList kProfessions = {"Professor(a)", "Engenheiro(a)", "Comerciante",   "Médico(a)",
                                  "Advogado(a)",  "Motorista",     "Enfermeiro(a)", "Autônomo(a)"};
const QStringList kCities = {"São Paulo", "Campinas", "Santos", "Ribeirão Preto", "Sorocaba"};
const QStringList kDistricts = {"Centro", "Jardim América", "Vila Nova", "Bela Vista", "Santa Cecília"};
const QStringList kStreets = {"Rua das Flores", "Avenida Brasil", "Rua São João", "Rua da Consolação",
                              "Alameda Santos"};
// Texts inserted into BRINQUEDO; each session then links one to three of the new ids.
const QStringList kToys = {"Bonecos",   "Massinha",        "Carrinhos",     "Lego",
                           "Fantoches", "Casinha",         "Quebra-cabeça", "Lápis de cor",
                           "Bola",      "Jogo da memória", "Animais",       "Areia"};
// The texts in this list and the five lists below are each inserted as lookup rows before any
// patient, so patient rows can pick their ids.
const QStringList kTherapists = {"Dra. Helena Moraes", "Dr. Ricardo Nunes", "Dra. Camila Prado"};
const QStringList kSchools = {"Escola Estadual Monteiro Lobato", "Colégio Santa Maria",
                              "EMEF Cecília Meireles", "Colégio Objetivo", "Escola Viva"};
const QStringList kCharacters = {"Neurótico", "Reativo", "Psicossomático", "Limítrofe"};
const QStringList kLevels = {"Educação infantil", "Fundamental I", "Fundamental II", "Médio", "Superior"};
const QStringList kGuidanceKinds = {"Familiar", "Escolar", "Médica"};
const QStringList kReferrals = {"Fonoaudiologia", "Neuropediatria", "Psicopedagogia", "Terapia ocupacional"};
// Sentences for session notes, follow-up texts and history notes; notes() joins several, so the
// same sentence can repeat within one note.
const QStringList kSentences = {"Chegou tranquilo e escolheu os brinquedos sem hesitar.",
                                "Brincou de casinha e repetiu cenas de conflito entre os pais.",
                                "Mostrou dificuldade em aceitar o fim da sessão.",
                                "Construiu uma torre alta e a derrubou várias vezes, rindo.",
                                "Falou sobre a escola e sobre um colega com quem brigou.",
                                "Desenhou a família e deixou o pai de fora do desenho.",
                                "Manteve contato visual e aceitou as regras do jogo.",
                                "Ficou agitado no início, acalmando-se com a massinha."};

// Holds the connection, the options by reference, and the one random generator, so the options
// must outlive it.
class Demo
{
public:
    // Seeding here and drawing nothing elsewhere is what makes one seed always give the same data.
    Demo(fb::Connection& c, const DemoOptions& o) : c(c), o(o), random(o.seed) {}

    void run()
    {
        // Lookups go first: every later batch picks among the ids returned here.
        const QVector<qint64> characters = lookup("CARATER", "CARATER", kCharacters);
        const QVector<qint64> therapists = lookup("TERAPEUTA", "NOME", kTherapists);
        const QVector<qint64> toys = lookup("BRINQUEDO", "BRINQUEDO", kToys);
        const QVector<qint64> schools = lookup("ESCOLA", "NOME", kSchools);
        const QVector<qint64> levels = lookup("INSTRUCAO", "DESCRICAO", kLevels);
        const QVector<qint64> kinds = lookup("TIPO_ORIENTACAO", "DESCRICAO", kGuidanceKinds);

        // The returned value is taken as the last of a block of o.patients numbers: with 40
        // patients and a return of 140, ids run from 101 to 140.
        const qint64 firstPatient = c.nextValue("GEN_PACIENTE", o.patients) - o.patients + 1;
        struct Patient
        {
            qint64 id;
            QDate registered;
            QDate born;
        };
        QVector<Patient> patients;
        // Dates are drawn before any insert, because the parent, sibling, session and follow-up
        // batches all need each patient's id and dates.
        for (int i = 0; i < o.patients; ++i) {
            // bounded(3650) gives 0 to 3649, so registration falls within the last ten years.
            // Birth falls 730 to 4379 days before that, so every patient is at least two years old
            // when registered.
            const QDate registered = o.today.addDays(-int(random.bounded(3650)));
            patients.append(
                {firstPatient + i, registered, registered.addDays(-int(730 + random.bounded(3650)))});
        }
        // Picking one of these six characters gives "A" four times in six and "S" or "F" once
        // each. Only "F" gets a SAIDA date, 200 days after registration.
        static const char* statuses = "AAAASF";
        c.executeMany(
            "INSERT INTO PACIENTE (ID, NOME, NASCIMENTO, CADASTRO, SAIDA, STATUS, FONE, FONE2, ENDERECO, "
            "BAIRRO, CIDADE, UF, CEP, INSTRUCAO, ESCOLA, TERAPEUTA, CARATER, PROCEDENCIA, EMAIL) VALUES "
            "(:ID, :NOME, :NASCIMENTO, :CADASTRO, :SAIDA, :STATUS, :FONE, :FONE2, :ENDERECO, :BAIRRO, "
            ":CIDADE, :UF, :CEP, :INSTRUCAO, :ESCOLA, :TERAPEUTA, :CARATER, :PROCEDENCIA, :EMAIL)",
            o.patients, [&](int i) {
                const Patient& p = patients[i];
                const QString status(QChar::fromLatin1(statuses[random.bounded(6)]));
                const QString first = pick(kFirstNames);
                return fb::Params{
                    {"ID", p.id},
                    {"NOME", first + ' ' + pick(kSurnames) + ' ' + pick(kSurnames)},
                    {"NASCIMENTO", p.born},
                    {"CADASTRO", p.registered},
                    {"SAIDA", status == "F" ? QVariant(p.registered.addDays(200)) : QVariant()},
                    {"STATUS", status},
                    {"FONE", phone()},
                    {"FONE2", random.bounded(3) == 0 ? QVariant(phone()) : QVariant()},
                    {"ENDERECO", QString("%1, %2").arg(pick(kStreets)).arg(random.bounded(1, 2000))},
                    {"BAIRRO", pick(kDistricts)},
                    {"CIDADE", pick(kCities)},
                    {"UF", "SP"},
                    {"CEP", QString::number(random.bounded(10000000, 99999999))},
                    {"INSTRUCAO", pickId(levels)},
                    {"ESCOLA", pickId(schools)},
                    {"TERAPEUTA", pickId(therapists)},
                    {"CARATER", pickId(characters)},
                    {"PROCEDENCIA", random.bounded(2) ? "Escola" : "Pediatra"},
                    {"EMAIL", first.toLower()
                                      .normalized(QString::NormalizationForm_D)
                                      .remove(QRegularExpression("[^a-z]")) +
                                  "@exemplo.com.br"},
                };
            });

        // Two rows per patient: row i belongs to patient i / 2, even rows being the father. For
        // example, row 5 is patient 2's mother.
        c.executeMany(
            "INSERT INTO PAIS (PACIENTE, TIPO, NOME, NASCIMENTO, PROFISSAO, INSTRUCAO, FONE_RES, FONE_PROF, "
            "FONE_CEL) VALUES (:PACIENTE, :TIPO, :NOME, :NASCIMENTO, :PROFISSAO, :INSTRUCAO, :FONE_RES, "
            ":FONE_PROF, :FONE_CEL)",
            o.patients * 2, [&](int i) {
                const Patient& p = patients[i / 2];
                const bool father = i % 2 == 0;
                return fb::Params{
                    {"PACIENTE", p.id},
                    {"TIPO", father ? "P" : "M"},
                    {"NOME", pick(father ? kParentNames : kMotherNames) + ' ' + pick(kSurnames)},
                    {"NASCIMENTO", p.born.addYears(-int(22 + random.bounded(15)))},
                    {"PROFISSAO", pick(kProfessions)},
                    {"INSTRUCAO", pickId(levels)},
                    {"FONE_RES", phone()},
                    {"FONE_PROF", phone()},
                    {"FONE_CEL", phone()}};
            });

        // Zero to two siblings per patient. bounded(-2000, 2000) gives -2000 to 1999, so a sibling
        // is born up to about five and a half years before or after the patient.
        QVector<std::pair<qint64, QDate>> siblings;
        for (const Patient& p : patients)
            for (int s = int(random.bounded(3)); s > 0; --s)
                siblings.append({p.id, p.born.addDays(int(random.bounded(-2000, 2000)))});
        rowsWithIds(
            "INSERT INTO IRMAO (ID, PACIENTE, NOME, NASCIMENTO) VALUES (:ID, :PACIENTE, :NOME, :NASCIMENTO)",
            int(siblings.size()), [&](int i, qint64 id) {
                return fb::Params{{"ID", id},
                                  {"PACIENTE", siblings[i].first},
                                  {"NOME", pick(kFirstNames)},
                                  {"NASCIMENTO", siblings[i].second}};
            });

        // Sessions once a week from registration on, most with a time, some without.
        QVector<qint64> sessionIds;
        // The pairs flatten every patient's sessions into one batch. sessionsOf, when set,
        // replaces the fixed count patient by patient.
        QVector<std::pair<int, int>> sessions; // patient, number of the session
        for (int p = 0; p < o.patients; ++p)
            for (int n = 0, count = o.sessionsOf ? o.sessionsOf(p) : o.sessionsPerPatient; n < count; ++n)
                sessions.append({p, n});
        // Session n falls 7 × n days after registration. Dates past today are clamped to today, so
        // a recent patient's later sessions all share today's date.
        rowsWithIds("INSERT INTO CONSULTA (ID, DATA, HORA, PACIENTE, OBSERVACOES) VALUES (:ID, :DATA, :HORA, "
                    ":PACIENTE, :OBSERVACOES)",
                    int(sessions.size()), [&](int i, qint64 id) {
                        const Patient& p = patients[sessions[i].first];
                        // The ids are collected while the rows are built, so the toy links below
                        // can only be made after this insert.
                        sessionIds.append(id);
                        const QDate day = p.registered.addDays(7 * sessions[i].second);
                        return fb::Params{{"ID", id},
                                          {"DATA", std::min(day, o.today)},
                                          {"HORA", random.bounded(8)
                                                       ? QVariant(QTime(8 + int(random.bounded(11)), 0))
                                                       : QVariant()},
                                          {"PACIENTE", p.id},
                                          {"OBSERVACOES", notes(2 + int(random.bounded(4)))}};
                    });
        // Pairs of toy id and session id for BRINQUEDO_NA_CONSULTA.
        QVector<std::pair<qint64, qint64>> used;
        for (qint64 session : sessionIds) {
            QVector<qint64> chosen;
            // One to three draws per session. A toy drawn twice is kept once, so no pair repeats,
            // and a session can end up with fewer toys than draws.
            for (int t = 1 + int(random.bounded(3)); t > 0; --t) {
                const qint64 toy = pickId(toys);
                if (!chosen.contains(toy))
                    chosen.append(toy);
            }
            for (qint64 toy : chosen)
                used.append({toy, session});
        }
        c.executeMany(
            "INSERT INTO BRINQUEDO_NA_CONSULTA (BRINQUEDO, CONSULTA) VALUES (:BRINQUEDO, :CONSULTA)",
            int(used.size()), [&](int i) {
                return fb::Params{{"BRINQUEDO", used[i].first}, {"CONSULTA", used[i].second}};
            });

        // Accessors rather than the Patient vector, because Patient is local to run().
        followUps(
            patients.size(), [&](int i) { return patients[i].id; },
            [&](int i) { return patients[i].registered; }, kinds);
    }

private:
    // Per patient it writes one REAVALIACAO and one INDICACAO row, then two ORIENTACAO and two
    // HISTORICO rows. Each date is drawn by later() within 180, 60, 90 and 300 days of the
    // patient's registration.
    template <typename IdOf, typename DateOf>
    void followUps(qsizetype count, IdOf idOf, DateOf dateOf, const QVector<qint64>& kinds)
    {
        const int n = int(count);
        rowsWithIds(
            "INSERT INTO REAVALIACAO (ID, PACIENTE, DATA, OBSERVACOES) VALUES (:ID, :P, :D, :T)", n,
            [&](int i, qint64 id) {
                // Four sentences as the reassessment text.
                return fb::Params{{"ID", id}, {"P", idOf(i)}, {"D", later(dateOf(i), 180)}, {"T", notes(4)}};
            });
        rowsWithIds(
            "INSERT INTO INDICACAO (ID, PACIENTE, DATA, INDICACAO, OBSERVACOES) VALUES (:ID, :P, :D, :I, :T)",
            n, [&](int i, qint64 id) {
                return fb::Params{{"ID", id},
                                  {"P", idOf(i)},
                                  {"D", later(dateOf(i), 60)},
                                  {"I", pick(kReferrals)},
                                  {"T", random.bounded(2) ? QVariant(notes(1)) : QVariant()}};
            });
        // n * 2 rows: row i belongs to patient i / 2, as in the parents batch.
        rowsWithIds(
            "INSERT INTO ORIENTACAO (ID, TIPO, PACIENTE, DATA, CONTEUDO) VALUES (:ID, :K, :P, :D, :T)", n * 2,
            [&](int i, qint64 id) {
                return fb::Params{{"ID", id},
                                  {"K", pickId(kinds)},
                                  {"P", idOf(i / 2)},
                                  {"D", later(dateOf(i / 2), 90)},
                                  {"T", notes(2)}};
            });
        rowsWithIds("INSERT INTO HISTORICO (ID, PACIENTE, DATA, NOTA) VALUES (:ID, :P, :D, :N)", n * 2,
                    [&](int i, qint64 id) {
                        return fb::Params{{"ID", id},
                                          {"P", idOf(i / 2)},
                                          {"D", later(dateOf(i / 2), 300)},
                                          {"N", kSentences[int(random.bounded(kSentences.size()))]}};
                    });
    }

    // Inserts each text as a new row of `table` and returns the new ids in the list's order, which
    // is what pickId later draws from.
    QVector<qint64> lookup(const QString& table, const QString& column, const QStringList& texts)
    {
        QVector<qint64> ids;
        rowsWithIds(QString("INSERT INTO %1 (ID, %2) VALUES (:ID, :T)").arg(table, column), int(texts.size()),
                    [&](int i, qint64 id) {
                        ids.append(id);
                        return fb::Params{{"ID", id}, {"T", texts[i]}};
                    });
        return ids;
    }

    // Numbers from GERADOR, reserved in one draw.
    void rowsWithIds(const QString& sql, int count, const std::function<fb::Params(int, qint64)>& row)
    {
        // Returning before the draw means an empty batch reserves no numbers.
        if (count == 0)
            return;
        // The same block arithmetic as for patients: with count 12 and a return of 512, the rows
        // get ids 501 to 512, row i taking first + i.
        const qint64 first = c.nextValue("GERADOR", count) - count + 1;
        c.executeMany(sql, count, [&](int i) { return row(i, first + i); });
    }

    // A uniform index into the list. pickId, below, does the same over ids.
    QString pick(const QStringList& list) { return list[int(random.bounded(list.size()))]; }
    qint64 pickId(const QVector<qint64>& ids) { return ids[int(random.bounded(ids.size()))]; }
    // "11" followed by eight digits from 30000000 to 99999998.
    QString phone() { return QString("11%1").arg(random.bounded(30000000, 99999999)); }
    // A date 0 to days − 1 days after `from`, never later than the options' today.
    QDate later(const QDate& from, int days)
    {
        return std::min(from.addDays(int(random.bounded(days))), o.today);
    }
    // Draws `sentences` sentences independently and joins them with single spaces.
    QString notes(int sentences)
    {
        QStringList out;
        for (int i = 0; i < sentences; ++i)
            out << pick(kSentences);
        return out.join(' ');
    }

    fb::Connection& c;
    const DemoOptions& o;
    QRandomGenerator random;
};

} // namespace

// The Demo is a temporary that lives only for this one run.
void fillDemoData(fb::Connection& connection, const DemoOptions& options)
{
    Demo(connection, options).run();
}
