#include "editorial/prepared_text.h"

#include "common/ole_date.h"
#include "common/text_file.h"
#include "corpus/corpus.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <map>

namespace velmar {

namespace {

// Starts a text inside a record. The trailing space is part of the marker, so a bare "---" line is
// not a separator; the writer escapes body lines that begin with it.
const QString kSeparatorLine = QStringLiteral("--- ");

struct SectionField {
    const char* name;
    QString TZvSearchArticle::*text;
    TDateTime TZvSearchArticle::*date;
};

// Dated text sections of an article: a "--- name [date]" text fills the text member, and its
// optional date fills the date member. articleText writes the sections back in this order.
const SectionField kSections[] = {
    {"comments", &TZvSearchArticle::comments, &TZvSearchArticle::commentsdate},
    {"fromsymphony", &TZvSearchArticle::fromsymphony, &TZvSearchArticle::symdate},
    {"fromletters", &TZvSearchArticle::fromletters, &TZvSearchArticle::fromlettersdate},
    {"redactions", &TZvSearchArticle::redactions, &TZvSearchArticle::redactionssdate},
    {"othersources", &TZvSearchArticle::othersources, &TZvSearchArticle::othersourcesdate},
};

struct StringField {
    const char* key;
    QString TZvSearchArticle::*value;
};

// Plain string keys of [article]. An absent key reads as an empty string and an empty member is
// not written, so the two mean the same.
const StringField kStringFields[] = {
    {"id_par", &TZvSearchArticle::id_par},
    {"newpname", &TZvSearchArticle::newpname},
    {"parname", &TZvSearchArticle::parname},
    {"wikititle", &TZvSearchArticle::wikititle},
    {"linktoscan", &TZvSearchArticle::linktoscan},
    {"linktoscan1", &TZvSearchArticle::linktoscan1},
    {"linktoscan2", &TZvSearchArticle::linktoscan2},
    {"linktoscan3", &TZvSearchArticle::linktoscan3},
    {"letterfrom", &TZvSearchArticle::letterfrom},
    {"letterto", &TZvSearchArticle::letterto},
    {"letterfromaddr", &TZvSearchArticle::letterfromaddr},
    {"lettertoaddr", &TZvSearchArticle::lettertoaddr},
    {"letterdate", &TZvSearchArticle::letterdate},
    {"letterizd", &TZvSearchArticle::letterizd},
    {"username", &TZvSearchArticle::username},
};

struct DateField {
    const char* key;
    TDateTime TZvSearchArticle::*value;
};

// Date keys. 0 stands for no date: it is what an absent key reads as, and it is skipped when
// writing.
const DateField kDateFields[] = {
    {"versiondate", &TZvSearchArticle::versiondate},
    {"correctionsdate", &TZvSearchArticle::correctionsdate},
    {"lastcheck", &TZvSearchArticle::lastcheck},
    {"updateversiondate", &TZvSearchArticle::updateversiondate},
};

struct IntField {
    const char* key;
    qint32 TZvSearchArticle::*value;
};

// Whole-number keys; an absent key reads as 0, and 0 is not written.
const IntField kIntFields[] = {
    {"idwikiedit", &TZvSearchArticle::idwikiedit},
    {"slovex", &TZvSearchArticle::slovex},
};

struct FlagField {
    const char* name;
    bool TZvSearchArticle::*value;
};

// Words allowed in the space-separated needupdate field, each setting its bool member. For
// example, "needupdate: article something" sets articleNeedUpdate and SomethingNeedsUpdate.
const FlagField kFlags[] = {
    {"article", &TZvSearchArticle::articleNeedUpdate},
    {"comments", &TZvSearchArticle::commentsneedUpdate},
    {"fromsymphony", &TZvSearchArticle::symneedUpdate},
    {"fromletters", &TZvSearchArticle::fromlettersNeedUpdate},
    {"redactions", &TZvSearchArticle::redactionsNeedUpdate},
    {"othersources", &TZvSearchArticle::othersourcesNeedUpdate},
    {"something", &TZvSearchArticle::SomethingNeedsUpdate},
};

// --- reading ---

struct Line {
    QString text;
    // Counted from 1, as reported in messages.
    int number;
};

// A source file read whole and split into decoded lines. Construction throws EImportError when the
// file cannot be read or at the first line that is not valid UTF-8.
class SourceFile {
public:
    explicit SourceFile(const QString& path) : m_path(path) {
        QByteArray bytes;
        // A read failure keeps its message but becomes an EImportError, the type the import's
        // callers expect.
        try {
            bytes = readFileBytes(path);
        } catch (const EVelmarError& e) {
            throw EImportError(e.message());
        }
        // Drops a leading byte order mark so that the first header still starts with "[".
        if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
        // A file ending with a line end leaves an empty last piece here; trailing empty lines are
        // dropped after the loop.
        const QList<QByteArray> raw = bytes.split('\n');
        for (qsizetype i = 0; i < raw.size(); ++i) {
            QByteArray b = raw[i];
            // Only one CR is removed from a CRLF line. The writer relies on this when a line
            // itself ends in CR.
            if (b.endsWith('\r')) b.chop(1);
            // A fresh stateless decoder for each line, so hasError reports on this line alone and
            // the message can name it.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QString text = utf8(b);
            if (utf8.hasError()) fail(int(i + 1), QStringLiteral("the text is not UTF-8"));
            m_lines.push_back(Line{text, int(i + 1)});
        }
        while (!m_lines.empty() && m_lines.back().text.isEmpty()) m_lines.pop_back();
    }

    // Never returns: it throws an EImportError whose message is "path:line: why", with the
    // platform's path separators.
    [[noreturn]] void fail(int line, const QString& why) const {
        throw EImportError(QStringLiteral("%1:%2: %3").arg(QDir::toNativeSeparators(m_path)).arg(line).arg(why));
    }

    const std::vector<Line>& lines() const { return m_lines; }
    QString path() const { return m_path; }

private:
    QString m_path;
    std::vector<Line> m_lines;
};

// A "--- name arg" text. name is the word after the separator, arg is the rest of the header (a
// date for dated sections), lines is the body with escapes removed, and line is the header's line.
struct Text {
    QString name;
    QString arg;
    QStringList lines;
    int line = 0;
};

// One [kind] record: its fields in file order, then the texts that follow them.
struct Record {
    QString kind;
    int line = 0;
    std::vector<std::pair<QString, Line>> fields;  // key, value with its line
    std::vector<Text> texts;
};

// Lines are tried in this order: a "[" header starts a record and ends any text; a separator
// starts a text; any other line inside a text belongs to it. Blank lines, "#" comments and "key:
// value" fields are read only outside texts. So all fields of a record must come before its first
// text, and a field line placed after a text becomes text.
std::vector<Record> parseRecords(const SourceFile& f) {
    std::vector<Record> records;
    Text* text = nullptr;
    for (const Line& l : f.lines()) {
        const QString& s = l.text;
        if (s.startsWith(u'[')) {
            const QString t = s.trimmed();
            if (!t.endsWith(u']')) f.fail(l.number, QStringLiteral("a record header is [name]"));
            // "[ article ]" gives the kind "article". text is reset because the new record has no
            // texts yet.
            records.push_back(Record{t.mid(1, t.size() - 2).trimmed(), l.number, {}, {}});
            text = nullptr;
            continue;
        }
        if (s.startsWith(kSeparatorLine)) {
            if (records.empty()) f.fail(l.number, QStringLiteral("a text outside a record"));
            const QString head = s.mid(kSeparatorLine.size()).trimmed();
            // The name ends at the first space. For example, "--- comments 05.03.1891" gives the
            // name "comments" and the arg "05.03.1891".
            const qsizetype blank = head.indexOf(u' ');
            Text t;
            t.name = blank < 0 ? head : head.left(blank);
            t.arg = blank < 0 ? QString() : head.mid(blank + 1).trimmed();
            t.line = l.number;
            records.back().texts.push_back(t);
            // Taken only after the push_back, since adding a text may move the vector's elements.
            // A new record resets the pointer before records can grow.
            text = &records.back().texts.back();
            continue;
        }
        if (text) {
            // One leading backslash is removed, undoing escapeTextLine, so a body line may begin
            // with "[" or with the separator.
            text->lines << (s.startsWith(u'\\') ? s.mid(1) : s);
            continue;
        }
        const QString t = s.trimmed();
        // Blank and "#" lines are skipped only outside texts, and the "#" may be indented.
        if (t.isEmpty() || t.startsWith(u'#')) continue;
        if (records.empty()) f.fail(l.number, QStringLiteral("a field outside a record"));
        // Splits at the first colon, so the value may hold more colons. A colon at position 0, or
        // no colon at all, fails.
        const qsizetype colon = s.indexOf(u':');
        if (colon <= 0) f.fail(l.number, QStringLiteral("expected \"key: value\""));
        records.back().fields.emplace_back(s.left(colon).trimmed(), Line{s.mid(colon + 1).trimmed(), l.number});
    }
    // Trailing blank or whitespace-only lines of each text are dropped, so spacing before the next
    // record does not become part of the body.
    for (Record& r : records)
        for (Text& t : r.texts)
            while (!t.lines.isEmpty() && t.lines.back().trimmed().isEmpty()) t.lines.removeLast();
    return records;
}

// Reads a record's fields, each allowed key once unless it is a list key.
class Fields {
public:
    // Keys in keys are stored once, and a second occurrence fails. Keys in listKeys collect every
    // occurrence in order. Any other key fails. A key found in both lists counts as single.
    Fields(const SourceFile& f, const Record& r, const QStringList& keys, const QStringList& listKeys)
        : m_file(f) {
        for (const auto& [key, value] : r.fields) {
            if (!keys.contains(key) && !listKeys.contains(key))
                f.fail(value.number, QStringLiteral("unknown field \"%1\" in [%2]").arg(key, r.kind));
            if (keys.contains(key) && m_single.contains(key))
                f.fail(value.number, QStringLiteral("field \"%1\" is given twice").arg(key));
            if (keys.contains(key))
                m_single.insert(key, value);
            else
                m_lists[key].push_back(value);
        }
        m_recordLine = r.line;
    }

    bool has(const QString& key) const { return m_single.contains(key); }
    QString text(const QString& key) const { return m_single.value(key).text; }
    // Falls back to the record's header line when the key is absent, so messages about missing
    // fields still point into the file.
    int line(const QString& key) const { return m_single.contains(key) ? m_single.value(key).number : m_recordLine; }
    // An absent list key yields a shared static empty vector, so the returned reference stays
    // valid.
    const std::vector<Line>& list(const QString& key) const {
        static const std::vector<Line> none;
        const auto it = m_lists.find(key);
        return it == m_lists.end() ? none : it->second;
    }

    // A missing required key fails at the record line; a missing optional key returns def. A
    // present value must convert with toInt: "12" passes, "12a" fails.
    qint32 integer(const QString& key, bool required, qint32 def = 0) const {
        if (!has(key)) {
            if (required) m_file.fail(m_recordLine, QStringLiteral("field \"%1\" is missing").arg(key));
            return def;
        }
        bool ok = false;
        const qint32 v = text(key).toInt(&ok);
        if (!ok) m_file.fail(line(key), QStringLiteral("\"%1\" is not a whole number").arg(text(key)));
        return v;
    }
    // An absent date reads as 0.
    TDateTime date(const QString& key) const {
        return has(key) ? parseDate(text(key), line(key)) : 0;
    }
    // Accepts what TryStrToDateTime accepts and also demands a four-digit year. The part before
    // the first space, taken from its third dot-separated part on, must be four characters long.
    // "05.03.1891 12:00:00" passes; "05.03.91" fails.
    TDateTime parseDate(const QString& s, int lineNo) const {
        TDateTime v = 0;
        if (!TryStrToDateTime(s, v, 2000) || s.trimmed().section(u' ', 0, 0).section(u'.', 2).size() != 4)
            m_file.fail(lineNo, QStringLiteral("\"%1\" is not a date dd.mm.yyyy [hh:mm:ss]").arg(s));
        return v;
    }

private:
    const SourceFile& m_file;
    QHash<QString, Line> m_single;
    std::map<QString, std::vector<Line>> m_lists;
    int m_recordLine = 0;
};

// Turns a list of ASCII names into a QStringList for Fields.
QStringList names(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* n : list) out << QLatin1String(n);
    return out;
}

// The single keys of [article]: id, needupdate and every key of the three tables, so a new table
// entry is accepted here without further change.
QStringList articleKeys() {
    QStringList keys{QStringLiteral("id"), QStringLiteral("needupdate")};
    for (const StringField& f : kStringFields) keys << QLatin1String(f.key);
    for (const DateField& f : kDateFields) keys << QLatin1String(f.key);
    for (const IntField& f : kIntFields) keys << QLatin1String(f.key);
    return keys;
}

// Only id is required, and it must be positive. Table fields take their values or empty defaults;
// scan, duplicate and correction may repeat and append in file order. Texts fill the body, the
// English text and the dated sections. Book-related fields are left to the caller.
std::unique_ptr<TZvSearchArticle> readArticle(const SourceFile& f, const Record& r) {
    static const QStringList keys = articleKeys();
    static const QStringList listKeys = names({"scan", "duplicate", "correction"});
    const Fields fields(f, r, keys, listKeys);

    auto a = std::make_unique<TZvSearchArticle>(fields.integer(QStringLiteral("id"), true));
    if (a->Fid <= 0) f.fail(fields.line(QStringLiteral("id")), QStringLiteral("an article id is a positive number"));
    for (const StringField& s : kStringFields) (*a).*s.value = fields.text(QLatin1String(s.key));
    for (const DateField& d : kDateFields) (*a).*d.value = fields.date(QLatin1String(d.key));
    for (const IntField& i : kIntFields) (*a).*i.value = fields.integer(QLatin1String(i.key), false);

    // A repeated word is harmless. Any word not in kFlags fails the import.
    for (const QString& flag : fields.text(QStringLiteral("needupdate")).split(u' ', Qt::SkipEmptyParts)) {
        const auto it = std::find_if(std::begin(kFlags), std::end(kFlags),
                                     [&](const FlagField& k) { return flag == QLatin1String(k.name); });
        if (it == std::end(kFlags))
            f.fail(fields.line(QStringLiteral("needupdate")), QStringLiteral("unknown need-update flag \"%1\"").arg(flag));
        (*a).*it->value = true;
    }
    for (const Line& l : fields.list(QStringLiteral("scan"))) a->scans << l.text;
    for (const Line& l : fields.list(QStringLiteral("duplicate"))) {
        // The first three parts are the ID, percentage and mark. The rest is rejoined, so a name
        // may hold "|": "12 | 85 | x | A|B" gives the name "A|B".
        const QStringList parts = l.text.split(u'|');
        if (parts.size() < 4) f.fail(l.number, QStringLiteral("a duplicate is \"ID | percentage | mark | name\""));
        a->duplicateIDs << parts[0].trimmed();
        a->duplicatePercs << parts[1].trimmed();
        a->duplicateMarks << parts[2].trimmed();
        a->duplicatenames << parts.mid(3).join(u'|').trimmed();
    }
    for (const Line& l : fields.list(QStringLiteral("correction"))) {
        // Splits at the first "=>", so the after part may hold further arrows.
        const qsizetype arrow = l.text.indexOf(QStringLiteral("=>"));
        if (arrow < 0) f.fail(l.number, QStringLiteral("a correction is \"before => after\""));
        a->corr_bylo << l.text.left(arrow).trimmed();
        a->corr_stalo << l.text.mid(arrow + 2).trimmed();
    }

    // Each text name may appear only once per article.
    QSet<QString> seen;
    for (const Text& t : r.texts) {
        if (seen.contains(t.name)) f.fail(t.line, QStringLiteral("text \"%1\" is given twice").arg(t.name));
        seen.insert(t.name);
        // Joined with CRLF. appendText splits at LF and drops the CR, so the two directions match.
        const QString body = t.lines.join(QStringLiteral("\r\n"));
        if (t.name == QLatin1String("text") || t.name == QLatin1String("english")) {
            // The main and English texts take no date, and giving one fails.
            if (!t.arg.isEmpty()) f.fail(t.line, QStringLiteral("text \"%1\" takes no date").arg(t.name));
            (t.name == QLatin1String("text") ? a->parcont1 : a->pareng) = body;
            continue;
        }
        const auto it = std::find_if(std::begin(kSections), std::end(kSections),
                                     [&](const SectionField& s) { return t.name == QLatin1String(s.name); });
        // Any name other than text, english and the sections fails. A section's arg, when present,
        // must pass parseDate; an empty arg leaves the date at 0.
        if (it == std::end(kSections)) f.fail(t.line, QStringLiteral("unknown text \"%1\"").arg(t.name));
        (*a).*it->text = body;
        (*a).*it->date = t.arg.isEmpty() ? 0 : fields.parseDate(t.arg, t.line);
    }
    return a;
}

}  // namespace

// Sums the article counts of all books as a 64-bit value.
qint64 TPreparedCorpus::articleCount() const {
    qint64 n = 0;
    for (const auto& b : books) n += qint64(b->articles.size());
    return n;
}

TPreparedCorpus ReadPreparedCorpus(const QString& folder) {
    TPreparedCorpus pc;
    const QDir dir(folder);
    if (!dir.exists()) throw EImportError(QStringLiteral("%1: no such folder").arg(folder));

    // The catalogue.
    const SourceFile catalogue(dir.filePath(QStringLiteral("catalogue.txt")));
    // Raw pointers into pc.books. Each Book is owned by a unique_ptr, so it keeps its address when
    // the vector grows.
    std::map<qint32, TPreparedCorpus::Book*> booksById;
    // The line of each book's group field, used to place the error if that group turns out to be
    // unknown.
    std::map<qint32, int> groupLines;
    // groups.txt and books.txt separate their fields with ";", so no name may hold one.
    auto noSemicolon = [&catalogue](const Fields& fields, std::initializer_list<const char*> keys) {
        for (const char* k : keys)
            if (fields.text(QLatin1String(k)).contains(u';'))
                catalogue.fail(fields.line(QLatin1String(k)),
                               QStringLiteral("\"%1\" may not hold \";\"").arg(QLatin1String(k)));
    };
    // Books are checked against these ids only after the whole catalogue is read, so groups may
    // follow the books that use them.
    QSet<qint32> groupIds;
    for (const Record& r : parseRecords(catalogue)) {
        if (r.kind == QLatin1String("group")) {
            const Fields fields(catalogue, r, names({"id", "name", "short"}), {});
            noSemicolon(fields, {"name", "short"});
            TGroupItem g{fields.integer(QStringLiteral("id"), true), fields.text(QStringLiteral("name")),
                         fields.text(QStringLiteral("short"))};
            if (groupIds.contains(g.id)) catalogue.fail(r.line, QStringLiteral("group %1 is listed twice").arg(g.id));
            groupIds.insert(g.id);
            pc.groups.append(g);
        } else if (r.kind == QLatin1String("book")) {
            const Fields fields(catalogue, r, names({"id", "name", "short", "publisher", "order", "group"}), {});
            noSemicolon(fields, {"name", "short", "publisher"});
            auto b = std::make_unique<TPreparedCorpus::Book>();
            b->book.id = fields.integer(QStringLiteral("id"), true);
            b->book.bookname = fields.text(QStringLiteral("name"));
            b->book.shortname = fields.text(QStringLiteral("short"));
            b->book.bookizd = fields.text(QStringLiteral("publisher"));
            b->book.book_order = fields.integer(QStringLiteral("order"), true);
            b->book.id_group = fields.integer(QStringLiteral("group"), true);
            // Book ids outside 1..100 are refused.
            if (b->book.id < 1 || b->book.id > 100)
                catalogue.fail(r.line, QStringLiteral("book id %1 is outside 1..100").arg(b->book.id));
            if (booksById.count(b->book.id)) catalogue.fail(r.line, QStringLiteral("book %1 is listed twice").arg(b->book.id));
            groupLines[b->book.id] = fields.line(QStringLiteral("group"));
            booksById[b->book.id] = b.get();
            pc.books.push_back(std::move(b));
        } else {
            catalogue.fail(r.line, QStringLiteral("unknown record [%1]").arg(r.kind));
        }
    }
    // Runs after the loop, so the order of group and book records does not matter.
    for (const auto& b : pc.books)
        if (!groupIds.contains(b->book.id_group))
            catalogue.fail(groupLines[b->book.id], QStringLiteral("book %1 has group %2, which the catalogue does not list")
                                                       .arg(b->book.id)
                                                       .arg(b->book.id_group));

    // The books' articles.
    std::map<qint32, QString> articleAt;  // id -> file:line of its first appearance
    // Only .txt files directly inside books/, sorted by name. A missing books/ folder gives an
    // empty list and leaves every book without articles.
    const QStringList bookFiles = QDir(dir.filePath(QStringLiteral("books"))).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString& name : bookFiles) {
        const SourceFile f(dir.filePath(QStringLiteral("books/") + name));
        const std::vector<Record> records = parseRecords(f);
        // A file with no records adds nothing.
        if (records.empty()) continue;
        if (records.front().kind != QLatin1String("book"))
            f.fail(records.front().line, QStringLiteral("a book file starts with [book]"));
        // The [book] head may hold only id; every later record must be an [article].
        const Fields head(f, records.front(), names({"id"}), {});
        const qint32 bookId = head.integer(QStringLiteral("id"), true);
        const auto found = booksById.find(bookId);
        if (found == booksById.end()) f.fail(records.front().line, QStringLiteral("book %1 is not in the catalogue").arg(bookId));
        TPreparedCorpus::Book& book = *found->second;
        // file stays empty until the book's file is read, so a second file for the same book fails
        // and names the first one.
        if (!book.file.isEmpty())
            f.fail(records.front().line, QStringLiteral("book %1 is given in %2 already").arg(bookId).arg(book.file));
        book.file = f.path();
        for (size_t i = 1; i < records.size(); ++i) {
            const Record& r = records[i];
            if (r.kind != QLatin1String("article")) f.fail(r.line, QStringLiteral("unknown record [%1]").arg(r.kind));
            auto a = readArticle(f, r);
            const QString here = QStringLiteral("%1:%2").arg(QDir::toNativeSeparators(f.path())).arg(r.line);
            // emplace keeps the first location. When the id already exists, fresh is false and the
            // message names where it was first used.
            const auto [it, fresh] = articleAt.emplace(a->Fid, here);
            if (!fresh) f.fail(r.line, QStringLiteral("article id %1 is used at %2 already").arg(a->Fid).arg(it->second));
            a->id_book = bookId;
            // Positions run 1, 2, 3 in reading order and restart for each book.
            a->id_order = qint32(book.articles.size()) + 1;
            // The book's group, order, name and publisher are copied into each article.
            a->id_group = book.book.id_group;
            a->book_order = book.book.book_order;
            a->bookname = book.book.bookname;
            a->izdat = book.book.bookizd;
            // For books that IsLetter reports, the letter date is derived from id_par.
            if (book.book.IsLetter()) a->dtletter = ParseLetterDate(a->id_par);
            // The derived values are set here, after all stored fields above are filled.
            a->realWikiArticleName = a->GetWikiArticleName(false);
            a->otherdataxml = a->SideDataText({});
            book.articles.push_back(std::move(a));
        }
    }

    // The index titles.
    const QString artlist = dir.filePath(QStringLiteral("artlist.txt"));
    // artlist.txt is optional; when it is absent, pc.artlist stays empty.
    if (QFileInfo::exists(artlist)) {
        const SourceFile f(artlist);
        QSet<qint32> ids;
        for (const Line& l : f.lines()) {
            // Only blank lines and lines with "#" in the very first column are skipped; an
            // indented "#" line is read as data.
            if (l.text.trimmed().isEmpty() || l.text.startsWith(u'#')) continue;
            const QStringList parts = l.text.split(u';');
            bool ok = false;
            const qint32 id = parts.value(0).trimmed().toInt(&ok);
            // A line needs exactly four ";"-separated parts with a whole number first, so no part
            // may hold ";". For example, "12;a;b;c" passes.
            if (!ok || parts.size() != 4) f.fail(l.number, QStringLiteral("an index title is \"id;title;status;template flag\""));
            if (ids.contains(id)) f.fail(l.number, QStringLiteral("index title %1 is listed twice").arg(id));
            ids.insert(id);
            // Kept as written, untrimmed.
            pc.artlist << l.text;
        }
    }
    const QString soder = dir.filePath(QStringLiteral("soder.tv"));
    // Raw bytes with no decoding. pc.soder stays null when the file is absent.
    if (QFileInfo::exists(soder)) pc.soder = readFileBytes(soder);
    // Folders are recorded only when they exist as directories.
    if (QFileInfo(dir.filePath(QStringLiteral("files"))).isDir()) pc.filesFolder = dir.filePath(QStringLiteral("files"));
    if (QFileInfo(dir.filePath(QStringLiteral("images"))).isDir()) pc.imagesFolder = dir.filePath(QStringLiteral("images"));
    return pc;
}

// --- writing ---

namespace {

// A text line as written: a leading backslash before what would read as a
// separator, a header or an escape, and a second CR after a CR that ends the
// line, since the reader takes one CR before the LF for part of the line end.
QString escapeTextLine(const QString& line) {
    // Lines that would read as a separator or header, or that begin with the escape itself, get
    // one backslash, which parseRecords removes again.
    QString out = (line.startsWith(kSeparatorLine) || line.startsWith(u'[') || line.startsWith(u'\\')) ? u'\\' + line : line;
    // A line ending in CR gets a second CR. SourceFile chops one, and the line comes back ending
    // in a single CR.
    if (out.endsWith(u'\r')) out += u'\r';
    return out;
}

// A text's lines as the reader splits them: at each LF, one CR before it
// belonging to the line end; a lone CR elsewhere stays in its line. A final
// line end adds no empty line.
void appendText(QStringList& out, const QString& head, const QString& body) {
    out << kSeparatorLine + head;
    QStringList lines = body.split(u'\n');
    // split returns at least one piece. An empty last piece means the body ended with LF, or that
    // the body is empty; either way it writes no line.
    if (lines.last().isEmpty()) lines.removeLast();
    for (QString& l : lines) {
        // A body "a", CR, LF, "b" becomes the lines "a" and "b", which the reader joins back into
        // the same body.
        if (l.endsWith(u'\r')) l.chop(1);
        out << escapeTextLine(l);
    }
}

// One [article] record in the form readArticle parses: id; then non-empty strings, non-zero dates
// and integers; needupdate; the repeating fields; the main text; sections with text or a date; and
// the English text. The record ends with a line end.
QString articleText(const TZvSearchArticle& a) {
    QStringList out{QStringLiteral("[article]"), QStringLiteral("id: %1").arg(a.Fid)};
    auto field = [&out](const char* key, const QString& value) {
        // Empty values are skipped, since the reader reads an absent key as empty, 0 or no flags.
        if (!value.isEmpty()) out << QLatin1String(key) + QStringLiteral(": ") + value;
    };
    for (const StringField& s : kStringFields) field(s.key, a.*s.value);
    for (const DateField& d : kDateFields)
        if (a.*d.value != 0) field(d.key, DateTimeToStrExact(a.*d.value));
    for (const IntField& i : kIntFields)
        if (a.*i.value != 0) field(i.key, QString::number(a.*i.value));
    QStringList flags;
    for (const FlagField& k : kFlags)
        if (a.*k.value) flags << QLatin1String(k.name);
    field("needupdate", flags.join(u' '));
    for (const QString& s : a.scans) field("scan", s);
    // One duplicate line per name. value() gives an empty part when a parallel list is shorter, so
    // each line keeps four parts.
    for (qsizetype i = 0; i < a.duplicatenames.size(); ++i)
        field("duplicate", QStringList{a.duplicateIDs.value(i), a.duplicatePercs.value(i), a.duplicateMarks.value(i),
                                       a.duplicatenames.value(i)}
                               .join(QStringLiteral(" | ")));
    // Pairs stop at the shorter of the two lists.
    for (qsizetype i = 0; i < a.corr_bylo.size() && i < a.corr_stalo.size(); ++i)
        field("correction", a.corr_bylo[i] + QStringLiteral(" => ") + a.corr_stalo[i]);
    // The main text is written even when it is empty, so every article has a text header.
    appendText(out, QStringLiteral("text"), a.parcont1);
    for (const SectionField& s : kSections)
        if (!(a.*s.text).isEmpty() || a.*s.date != 0)  // a dated empty section keeps its date
            appendText(out, QLatin1String(s.name) + (a.*s.date != 0 ? u' ' + DateTimeToStrExact(a.*s.date) : QString()),
                       a.*s.text);
    if (!a.pareng.isEmpty()) appendText(out, QStringLiteral("english"), a.pareng);
    return out.join(u'\n') + u'\n';
}

// Creates the parent folders first, then writes the whole file through writeFileAtomically.
void writeUtf8(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeFileAtomically(path, text.toUtf8());
}

// Relative paths under data/ that are not copied into files/. The pattern is anchored, so it must
// match the whole path: "book_12.zvbook" and "idx/a/b" match, "sub/groups.txt" does not.
bool isGeneratedDataFile(const QString& relative) {
    static const QRegularExpression generated(QStringLiteral(
        "^(groups\\.txt|books\\.txt|artlist\\.txt|soder\\.tv|book_\\d+\\.zvbook|book\\d+\\.lst|ids\\d+\\.lst|"
        "(idx|morph|eng)/.*)$"));
    return generated.match(relative).hasMatch();
}

}  // namespace

// Writes catalogue.txt, books/book-NNN.txt, artlist.txt, soder.tv, images/ and files/ under
// folder, in the layout ReadPreparedCorpus reads back.
void WritePreparedCorpus(const TCorpus& corpus, const QString& folder) {
    const QDir dir(folder);
    QStringList cat;
    // Each record ends with an empty line, which the reader skips.
    for (const TGroupItem& g : corpus.groups)
        cat << QStringLiteral("[group]") << QStringLiteral("id: %1").arg(g.id) << QStringLiteral("name: ") + g.name
            << QStringLiteral("short: ") + g.short_ << QString();
    // Books go in combo2idbook order, which the reader keeps as the catalogue order.
    for (qint32 id : corpus.combo2idbook) {
        const TZvSearchBook* b = corpus.book(id);
        cat << QStringLiteral("[book]") << QStringLiteral("id: %1").arg(b->id) << QStringLiteral("name: ") + b->bookname
            << QStringLiteral("short: ") + b->shortname << QStringLiteral("publisher: ") + b->bookizd
            << QStringLiteral("order: %1").arg(b->book_order) << QStringLiteral("group: %1").arg(b->id_group) << QString();
    }
    writeUtf8(dir.filePath(QStringLiteral("catalogue.txt")), cat.join(u'\n'));

    // Each book's articles are taken from allarticles in that list's order, and the reader numbers
    // them 1, 2, 3 in this order.
    for (qint32 id : corpus.combo2idbook) {
        QString text = QStringLiteral("[book]\nid: %1\n").arg(id);
        for (const auto& a : corpus.allarticles)
            if (a->id_book == id) text += u'\n' + articleText(*a);
        // Ids are padded to three digits (7 gives book-007.txt), so the reader's name sort follows
        // id order.
        writeUtf8(dir.filePath(QStringLiteral("books/book-%1.txt").arg(id, 3, 10, QLatin1Char('0'))), text);
    }

    QStringList artlist;
    // Four ";"-separated parts per line, the shape the reader demands.
    for (const auto& a : corpus.all_index_articles)
        artlist << QString::number(a->Fid) + u';' + a->wikititle + u';' + a->id_par + u';' + a->parname;
    writeUtf8(dir.filePath(QStringLiteral("artlist.txt")), artlist.join(u'\n') + u'\n');

    const QString data = corpus.folders.data();
    // soder.tv is copied byte for byte when the home has one.
    if (QFileInfo::exists(data + QStringLiteral("soder.tv")))
        writeFileAtomically(dir.filePath(QStringLiteral("soder.tv")), readFileBytes(data + QStringLiteral("soder.tv")));
    // The pictures of the texts and of the pages; downloaded scans are not part of the corpus.
    const QString images = corpus.folders.program + QStringLiteral("images/");
    QDirIterator pictures(images, QDir::Files, QDirIterator::Subdirectories);
    while (pictures.hasNext()) {
        const QString path = pictures.next();
        const QString relative = QDir(images).relativeFilePath(path);
        // Everything under images/scans/ is left out.
        if (relative.startsWith(QLatin1String("scans/"))) continue;
        const QString target = dir.filePath(QStringLiteral("images/") + relative);
        QDir().mkpath(QFileInfo(target).absolutePath());
        writeFileAtomically(target, readFileBytes(path));
    }
    QDirIterator it(data, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(data).relativeFilePath(path);
        // Paths the pattern names are left out; everything else in data/, in every subfolder, goes
        // to files/ under the same relative path.
        if (isGeneratedDataFile(relative)) continue;
        if (relative.endsWith(QLatin1String(".tmp"))) continue;  // left by a write that never finished
        const QString target = dir.filePath(QStringLiteral("files/") + relative);
        QDir().mkpath(QFileInfo(target).absolutePath());
        writeFileAtomically(target, readFileBytes(path));
    }
}

}  // namespace velmar
