/*
 * Reads the server's list of published bookmark sets, keeps a status byte per set for the download
 * grid, and fetches, checks and imports set files. FetchBookmarkSetList gets the list page,
 * TBookmarkSets::ReadList parses and orders it against the files already in selfdata, and the
 * selection methods edit the same sels vector, whose values are a status (0, 1 or 2) plus 10 while
 * selected. DownloadBookmarkSet writes a set only after it parses as XML, and ImportBookmarkSet
 * builds a separate tree before moving its roots into the user's tree.
 */
#include "sync/bookmark_sets.h"

#include "bookmarks/bookmark_tree.h"
#include "bookmarks/bookmark_xml.h"
#include "common/errors.h"
#include "common/text_file.h"
#include "corpus/base_item.h"
#include "sync/wiki_files.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace velmar {

// Fewer than 14 characters, or any of the first 14 not an ASCII digit, gives an invalid QDateTime;
// characters past the 14th are ignored.
QDateTime MysqlDateToDateTime(const QString& dt) {
    if (dt.size() < 14) return {};
    for (int i = 0; i < 14; ++i)
        if (!dt[i].isDigit() || dt[i].unicode() > 127) return {};
    // Rearranged into day.month.year hour:minute:second so the fixed format below can read it; a
    // digit string that is no real date (month 13) still fails there and gives an invalid value.
    const QString text = dt.mid(6, 2) + u'.' + dt.mid(4, 2) + u'.' + dt.mid(0, 4) + u' ' + dt.mid(8, 2) + u':' +
                         dt.mid(10, 2) + u':' + dt.mid(12, 2);
    return QDateTime::fromString(text, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

std::vector<TZaklInfo> ParseBookmarkSetList(const QString& text) {
    static const QString kBegin = QStringLiteral("<!-- begin file -->");
    static const QString kEnd = QStringLiteral("<!-- end file -->");
    std::vector<TZaklInfo> out;
    qsizetype p = 0;
    for (;;) {
        const qsizetype start = text.indexOf(kBegin, p);
        if (start < 0) break;
        // The end marker is searched from this set's begin, so a field is taken only when its
        // begin marker lies before it.
        qsizetype end = text.indexOf(kEnd, start);
        if (end < 0) end = text.size();  // a cut list: the fields up to its end
        auto field = [&](const char* name) {
            const QString begin = QStringLiteral("<!-- begin %1 -->").arg(QLatin1String(name));
            const QString close = QStringLiteral("<!-- end %1 -->").arg(QLatin1String(name));
            const qsizetype b = text.indexOf(begin, start);
            if (b < 0 || b >= end) return QString();
            const qsizetype from = b + begin.size();
            const qsizetype e = text.indexOf(close, from);
            // The closing marker is searched from the field's own start; a field without one is
            // empty.
            return e < 0 ? QString() : text.mid(from, e - from);
        };
        out.push_back({field("xmlname"), field("xmldesc"), field("xmlautor"), field("xmldate")});
        // Moving past this begin marker makes the next search find the following set rather than
        // the same one.
        p = start + 10;
    }
    return out;
}

bool CheckWikiBookmarkCollections(const QString& selfdata, const QString& fileName, const QDateTime&) {
    // The name is checked before it is joined to selfdata, so a name that is not a single path
    // component never reaches the file system.
    return IsSafeFileName(fileName) && QFileInfo(QDir(selfdata).filePath(fileName)).isFile();
}

int TBookmarkSets::ReadList(const QString& text, const QString& selfdata) {
    zakls = ParseBookmarkSetList(text);
    // sels is rebuilt to match zakls, so indexes of the two vectors always refer to the same set.
    sels.assign(zakls.size(), kSetNotLoaded);
    int fresh = 0;
    std::vector<QDateTime> dates;
    for (size_t i = 0; i < zakls.size(); ++i) {
        // dates is kept parallel to zakls and sels so the ordering below can swap all three
        // together.
        dates.push_back(MysqlDateToDateTime(zakls[i].dt));
        sels[i] = CheckWikiBookmarkCollections(selfdata, zakls[i].xml, dates[i]) ? kSetLoaded : kSetNotLoaded;
        if (sels[i] == kSetNotLoaded) ++fresh;
    }
    // Pairwise exchanges: sets not on this computer first, newer first
    // within each group.
    for (size_t i = 0; i + 1 < zakls.size(); ++i)
        for (size_t j = i + 1; j < zakls.size(); ++j) {
            // Swaps when row i is on this computer and row j is not, or when both have the same
            // status and i is older; with statuses 1 then 0 the two rows change places, and with
            // two 0 rows the newer moves up.
            const bool swap = (sels[i] == kSetLoaded && sels[j] != kSetLoaded) ||
                              (sels[i] == sels[j] && dates[i] < dates[j]);
            if (!swap) continue;
            std::swap(zakls[i], zakls[j]);
            std::swap(sels[i], sels[j]);
            std::swap(dates[i], dates[j]);
        }
    return fresh;
}

void TBookmarkSets::Toggle(int row) {
    // Out-of-range rows are ignored. Adding or removing 10 keeps the status: 1 becomes 11 and back
    // to 1.
    if (row < 0 || size_t(row) >= sels.size()) return;
    sels[size_t(row)] = sels[size_t(row)] >= kSetSelected ? sels[size_t(row)] - kSetSelected
                                                          : sels[size_t(row)] + kSetSelected;
}

void TBookmarkSets::SelectNew() {
    // Only unselected rows match 0 or 2, so a row that is already selected is never raised a
    // second time to 20 or 22.
    for (quint8& s : sels)
        if (s == kSetNotLoaded || s == kSetNewer) s += kSetSelected;
}

bool TBookmarkSets::AnySelected() const {
    for (quint8 s : sels)
        if (s >= kSetSelected) return true;
    return false;
}

std::vector<int> TBookmarkSets::SelectedRows() const {
    std::vector<int> rows;
    for (size_t i = 0; i < sels.size(); ++i)
        if (sels[i] >= kSetSelected) rows.push_back(int(i));
    return rows;
}

QString TBookmarkSets::StatusText(int row) const {
    if (row < 0 || size_t(row) >= sels.size()) return QString();
    // The remainder by 10 drops the selection; status 2 (newer) also shows as not loaded.
    return sels[size_t(row)] % kSetSelected == kSetLoaded ? QStringLiteral("загружен")
                                                          : QStringLiteral("не загружен");
}

void TBookmarkSets::ClearSelection() {
    // 11 becomes 1 and 12 becomes 2; unselected rows stay as they are.
    for (quint8& s : sels) s %= kSetSelected;
}

void TBookmarkSets::MarkLoaded(const QString& xml) {
    for (size_t i = 0; i < zakls.size(); ++i)
        if (zakls[i].xml == xml) sels[i] = kSetLoaded;
}

std::vector<TWikiBookmarkCollection> LoadWikiBookmarkCollections(const QString& fileName) {
    std::vector<TWikiBookmarkCollection> out;
    if (!QFileInfo::exists(fileName)) return out;
    const QStringList lines = loadStringList(fileName);
    // Lines are read in pairs; the i + 1 bound drops a lone last line, and a pair whose date does
    // not convert is skipped without breaking the pairing of the rest.
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        TWikiBookmarkCollection c;
        c.fname = lines[i];
        if (!TryStrToDateTime(lines[i + 1].trimmed(), c.fdate)) continue;
        out.push_back(c);
    }
    return out;
}

bool FetchBookmarkSetList(THttpClient& client, const QString& server, QString& text, QString* problem) {
    try {
        const THttpResponse r = client.Get(server + QStringLiteral("/listxml.php"));
        // A non-success status is reported as "HTTP" and its code, text left as it was.
        if (!r.ok()) {
            if (problem) *problem = QStringLiteral("HTTP %1").arg(r.status);
            return false;
        }
        text = r.text();
        return true;
    } catch (const EVelmarError& e) {
        if (problem) *problem = e.message();
        return false;
    }
}

bool DownloadBookmarkSet(THttpClient& client, const QString& server, const QString& selfdata, const QString& name,
                         QString* problem) {
    // Refused before the folder is created, so a bad name leaves nothing on disk.
    if (!IsSafeFileName(name)) {
        if (problem) *problem = QStringLiteral("недопустимое имя файла: %1").arg(name);
        return false;
    }
    QDir().mkpath(selfdata);
    // Checked in memory first: an existing set is replaced only by a whole,
    // well-formed document, and nothing half-fetched is ever on the disk.
    const QString target = QDir(selfdata).filePath(name);
    QByteArray bytes;
    if (!DownloadFileFromWiki(client, server, name, bytes, problem)) return false;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) xml.readNext();
    if (xml.hasError()) {
        if (problem)
            *problem = QStringLiteral("%1 is not a bookmark file (%2, line %3)")
                           .arg(name, xml.errorString())
                           .arg(xml.lineNumber());
        return false;
    }
    try {
        // Reached only after the whole answer parsed, so the file on disk is replaced only by a
        // well-formed document.
        writeWholeFile(target, bytes);
    } catch (const EVelmarError& e) {
        if (problem) *problem = e.message();
        return false;
    }
    return true;
}

TBookmarkNode* FindImportCategory(const TBookmarkTree& tree, const QString& name) {
    // Only direct children of the default parent are searched; the pointer returned stays owned by
    // the tree.
    for (const auto& n : tree.ChildrenOf(tree.DefaultParent()))
        if (n->IsFolder() && n->text() == name) return n.get();
    return nullptr;
}

int ImportBookmarkSet(TBookmarkTree& tree, const QString& file, TBookmarkNode* parent, const TArticleLookup& articles,
                      bool markImport) {
    // The detached tree shares the records of the target tree; if XML2Tree throws, it does so
    // before anything is adopted into tree.
    TBookmarkTree incoming(tree.records());
    XML2Tree(incoming, readFileBytes(file), nullptr, articles, file);
    int added = 0;
    // Counts each node that ForEach visits in the incoming tree, before its roots are moved away.
    incoming.ForEach([&](TBookmarkNode*) { ++added; });
    if (markImport)
        for (const auto& n : incoming.roots)
            if (n->IsFolder()) n->record->isimport = true;
    // Without a parent the roots go under the default parent, the same place FindImportCategory
    // searches.
    tree.AdoptRoots(incoming, parent ? parent : tree.DefaultParent());
    tree.Changed();
    return added;
}

}  // namespace velmar
