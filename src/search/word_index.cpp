/*
 * Keeps a letter tree of indexed words: each node stands for one letter, and a node with a
 * non-negative id ends a word and holds that word's article ids and per-group counts. Words are
 * also listed by id in words_array, with words_nodes pointing back to their nodes, and AddWord
 * keeps the three in step. On disk the index is main.dat (root letters and next id), one file per
 * first letter, words.dat (one line per id) and work.dat (page state); loading runs on a
 * background thread into a separate index whose contents WaitLoaded moves in. FillWWW renders the
 * browsing page: letter links, the path along the current search opened out, and a paged
 * two-column word list.
 */
#include "search/word_index.h"

#include "common/cp1251.h"

#include "common/errors.h"
#include "common/text_file.h"
#include "common/text_helpers.h"
#include "common/start_gate.h"
#include "common/thread_priority.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace velmar {

namespace {

constexpr quint8 kNodeVersion = 1;
constexpr qint32 kWorkVersion = 2;
// Words on one page of the word list; a stored page range must span exactly this many words or it
// is reset.
constexpr qint32 kPageSize = 50;
// A letter file deeper than any word could be is damaged, not a word.
constexpr int kMaxDepth = 10000;

// Sort key of CheckOrder: Cyrillic capitals alphabetically (Ё after Е), then
// Latin capitals, then every other character by code.
int letterOrderKey(char16_t c) {
    // Cyrillic capitals get even keys and Ё the odd one after Е: Е (0x0415) gives 10, Ё 11, Ж 12;
    // Latin capitals start at 0x141, above every Cyrillic key, and everything else starts at
    // 0x200.
    if (c == u'Ё') return (u'Е' - 0x0410) * 2 + 1;
    if (c >= 0x0410 && c <= 0x042F) return (c - 0x0410) * 2;
    if (c >= u'A' && c <= u'Z') return 0x100 + c;
    return 0x200 + c;
}

QString link(const QString& href, const QString& text) {
    return QStringLiteral("<a style=\"text-decoration:none;color:#000878;\" href=\"") + href +
           QStringLiteral("\">") + text + QStringLiteral("</a>");
}

QString letterFileName(const QString& path, QChar letter) {
    return QDir(path).filePath(QString(letter) + QStringLiteral(".dat"));
}

}  // namespace

int GetLetterClass(QStringView s) {
    // Gives 0 for Cyrillic capitals including Ё, 1 for Latin capitals, and 3 for anything else or
    // an empty view; the page builders insert a line break wherever this class changes between
    // neighbouring letters.
    if (s.isEmpty()) return 3;
    const char16_t c = s[0].unicode();
    if (c == u'Ё' || (c >= 0x0410 && c <= 0x042F)) return 0;
    if (c >= u'A' && c <= u'Z') return 1;
    return 3;
}

// --- TWordRoot ---

TWordRoot* TWordRoot::child(QChar letter) const {
    // A plain loop: nodes have few letters, and this is the index's hottest path.
    const QChar* p = letters.constData();
    // letters[i] is the letter of sublinks[i]; every method here that adds or reorders children
    // keeps the two in step. No match gives nullptr.
    for (qsizetype i = 0, n = letters.size(); i < n; ++i)
        if (p[i] == letter) return sublinks[size_t(i)].get();
    return nullptr;
}

QString TWordRoot::GetMyLetter() const {
    // The root has no letter. Any other node finds its own slot among its parent's children by
    // pointer, so the cost grows with the number of siblings.
    if (!parent) return {};
    for (size_t i = 0; i < parent->sublinks.size(); ++i)
        if (parent->sublinks[i].get() == this) return QString(parent->letters[qsizetype(i)]);
    return {};
}

QString TWordRoot::GetPrefix() const {
    QString s;
    // Walks up to the root, prepending one letter per level; the root itself gives an empty
    // prefix.
    for (const TWordRoot* n = this; n->parent; n = n->parent) s.prepend(n->GetMyLetter());
    return s;
}

bool TWordRoot::IsSelfAlive(const std::array<bool, 7>& groups) const {
    // Only indexes 1 to 6 of groups are read; a node counts when an enabled group has at least one
    // entry, so counts of zero or below mean the word is absent.
    for (int g = 1; g <= 6; ++g)
        if (groups[size_t(g)] && bygroup(g) >= 1) return true;
    return false;
}

bool TWordRoot::IsAlive(const std::array<bool, 7>& groups) const {
    // Searches the whole subtree depth-first and stops at the first live node.
    if (IsSelfAlive(groups)) return true;
    for (const auto& c : sublinks)
        if (c->IsAlive(groups)) return true;
    return false;
}

void TWordRoot::CheckOrder() {
    // An index permutation is sorted rather than the pairs, so letters and sublinks are rebuilt in
    // the same order; nodes with a single letter skip the sort, but every child is still visited.
    if (letters.size() >= 2) {
        std::vector<size_t> order(sublinks.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
            return letterOrderKey(letters[qsizetype(a)].unicode()) < letterOrderKey(letters[qsizetype(b)].unicode());
        });
        QString sortedLetters;
        std::vector<std::unique_ptr<TWordRoot>> sortedLinks;
        for (size_t i : order) {
            sortedLetters += letters[qsizetype(i)];
            sortedLinks.push_back(std::move(sublinks[i]));
        }
        letters = sortedLetters;
        sublinks = std::move(sortedLinks);
    }
    for (auto& c : sublinks) c->CheckOrder();
}

void TWordRoot::WriteByte(TStream& f) const {
    // Pre-order layout: the node's own fields, then each child in letter order. No child count is
    // written, because ReadByte takes it from the length of letters.
    f.writeValue(kNodeVersion);
    WriteInteger(f, id);
    WriteString(f, letters);
    for (int g = 1; g <= 6; ++g) WriteInteger(f, bygroup(g));
    WriteByteIntArray(f, artids);
    for (const auto& c : sublinks) c->WriteByte(f);
}

void TWordRoot::ReadByte(TStream& f, const WordVisitor& onWord, QString& prefix, int depth) {
    // Mirrors WriteByte field by field; the stored node version is read but not checked.
    if (depth > kMaxDepth) f.failRead("node nesting");
    f.readValue<quint8>("node version");
    id = ReadInteger(f);
    ReadString(f, letters);
    for (int g = 1; g <= 6; ++g) bygroup(g) = ReadInteger(f);
    ReadByteIntArray(f, artids);
    // onWord sees the node before its children are read, with prefix holding exactly the node's
    // word; a node with a negative id only carries letters.
    if (id >= 0) onWord(this, prefix);
    sublinks.clear();
    sublinks.reserve(size_t(letters.size()));
    for (qsizetype i = 0; i < letters.size(); ++i) {
        auto c = std::make_unique<TWordRoot>();
        c->parent = this;
        // prefix grows by the child's letter while the child's subtree is read and is chopped back
        // afterwards, so it returns to the caller unchanged.
        prefix += letters.at(i);
        c->ReadByte(f, onWord, prefix, depth + 1);
        prefix.chop(1);
        sublinks.push_back(std::move(c));
    }
}

// --- TWordsIndex ---

TWordsIndex::TWordsIndex() = default;

TWordsIndex::~TWordsIndex() {
    // Nobody will ask for what a held thread would read.
    if (m_gate) m_gate->CallOff();
}

void TWordsIndex::Clear() {
    // Waiting first consumes any pending background load, so its result cannot later be moved in
    // over the cleared index; the group switches and work_path are kept.
    WaitLoaded();
    MainRoot = TWordRoot{};
    MaxID = 0;
    words_array.clear();
    words_nodes.clear();
    m_wordListBytes.clear();
    m_wordListLines = 0;
    m_wordListLast.clear();
    cur_search.clear();
    w_from = 1;
    w_to = kPageSize;
    terms.clear();
}

TWordRoot* TWordsIndex::nodeOfWord(qint32 id) const {
    // An id outside either list gives nullptr.
    return id >= 0 && size_t(id) < words_nodes.size() && id < words_array.size() ? words_nodes[size_t(id)] : nullptr;
}

TWordRoot* TWordsIndex::FindWord(const QString& w) const {
    // The empty word yields the root itself, and a path that exists only as the start of longer
    // words yields a node with a negative id, so callers must check for both.
    const TWordRoot* node = &MainRoot;
    for (QChar c : w) {
        node = node->child(c);
        if (!node) return nullptr;
    }
    return const_cast<TWordRoot*>(node);
}

TWordRoot* TWordsIndex::AddWord(const QString& w, qint32 artid, int add_v, int group) {
    // An add_v below -271 only looks the word up: no node is created and nothing changes.
    if (add_v < -271) return FindWord(w);

    TWordRoot* node = &MainRoot;
    for (QChar c : w) {
        TWordRoot* next = node->child(c);
        if (!next) {
            auto created = std::make_unique<TWordRoot>();
            created->parent = node;
            next = created.get();
            node->letters += c;
            node->sublinks.push_back(std::move(created));
        }
        node = next;
    }
    if (node == &MainRoot) return nullptr;  // the empty word has no node of its own
    // A node that ends a word for the first time takes the next id and is appended to words_array,
    // so words_array[id] equals the word and words_nodes[id] points at its node.
    if (node->id < 0) {
        node->id = MaxID++;
        words_array.append(w);
        words_nodes.resize(size_t(std::max<qint32>(MaxID, qint32(words_nodes.size()))), nullptr);
        words_nodes[size_t(node->id)] = node;
    }

    const bool knownGroup = group >= 1 && group <= 6;
    if (add_v > 0) {
        // upper_bound keeps artids ascending; an article added twice is listed twice.
        const auto pos = std::upper_bound(node->artids.begin(), node->artids.end(), artid);
        node->artids.insert(pos, artid);
        if (knownGroup) node->bygroup(group) += 1;
    } else if (add_v < 0) {
        // Removal lowers the group count and erases one occurrence of artid when it is positive. A
        // group outside 1 to 6 changes no count, and an add_v of zero only makes sure the word has
        // a node and an id.
        if (knownGroup) node->bygroup(group) -= 1;
        if (artid > 0) {
            const auto pos = std::find(node->artids.begin(), node->artids.end(), artid);
            if (pos != node->artids.end()) node->artids.erase(pos);
        }
    }
    return node;
}

// --- files ---

void TWordsIndex::LoadWorkDataFromDir(const QString& path) {
    const QString file = QDir(path).filePath(QStringLiteral("work.dat"));
    // Without work.dat the page state keeps its current values.
    if (!QFileInfo::exists(file)) return;
    try {
        TStream f(readFileBytes(file));
        ReadInteger(f);  // format version
        cur_search = ReadString(f);
        const qint32 n = ReadCount(f, 1, "group switch count");
        // Switches beyond the sixth are read and dropped, so a file with more of them still
        // parses; a read error is rethrown with the file path in front.
        for (qint32 g = 1; g <= n; ++g) {
            const bool on = f.readValue<quint8>("group switch") != 0;
            if (g <= 6) groupSwitches[size_t(g)] = on;
        }
        w_from = ReadInteger(f);
        w_to = ReadInteger(f);
    } catch (const EVelmarError& e) {
        throw EVelmarError(QStringLiteral("%1: %2").arg(file, e.message()));
    }
    // In 64 bits: any two stored numbers, however far apart, are compared.
    if (qint64(w_to) - qint64(w_from) != kPageSize - 1 || w_from < 1) {
        // For example, 51 to 100 is kept, while 51 to 90 or 0 to 49 falls back to the first page.
        w_from = 1;
        w_to = kPageSize;
    }
}

void TWordsIndex::SaveWorkDataToDir(const QString& path) const {
    TStream f;
    // Always stores six switches, after the count that LoadWorkDataFromDir reads back first.
    WriteInteger(f, kWorkVersion);
    WriteString(f, cur_search);
    WriteInteger(f, 6);
    for (int g = 1; g <= 6; ++g) f.writeValue<quint8>(groupSwitches[size_t(g)] ? 1 : 0);
    WriteInteger(f, w_from);
    WriteInteger(f, w_to);
    QDir().mkpath(path);
    writeFileAtomically(QDir(path).filePath(QStringLiteral("work.dat")), f.data());
}

void TWordsIndex::StartLoading(const QString& path, std::shared_ptr<TStartGate> gate) {
    StartLoading(
        path,
        [path] {
        // The load runs on a fresh index, never on this one, so the caller's object is touched
        // only when WaitLoaded moves the result in.
        auto loading = std::make_unique<TWordsIndex>();
        try {
            loading->LoadIndexFromDir(path);
        } catch (const EVelmarError&) {
            // LoadIndexFromDir has emptied it: a damaged index is rebuilt
            // later, and the program goes on without one meanwhile.
        }
        return loading;
        },
        std::move(gate));
}

void TWordsIndex::StartLoading(const QString& path, std::function<std::unique_ptr<TWordsIndex>()> load,
                               std::shared_ptr<TStartGate> gate) {
    // Clear settles any earlier load first; work.dat is then read here at once, so the page state
    // is at hand before the thread finishes.
    Clear();
    work_path = path;
    terms.folder = path;
    try {
        LoadWorkDataFromDir(path);
    } catch (const EVelmarError&) {
        // The thread reads it again and reports it as a damaged index.
    }
    m_loading = std::async(std::launch::async, [load = std::move(load), gate] {
        // When the gate reports false, the thread hands back an empty index without loading
        // anything.
        if (gate && !gate->Wait()) return std::make_unique<TWordsIndex>();
        LowerThisThreadPriority();
        return load();
    });
    m_gate = std::move(gate);
}

bool TWordsIndex::loaded() const {
    // Also true when nothing is pending. This does not take the result in; only WaitLoaded does
    // that.
    return !m_loading.valid() || m_loading.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void TWordsIndex::BeginLoading() const {
    // Opens the gate so that a thread held at Wait can start loading.
    if (m_gate) m_gate->Open();
}

void TWordsIndex::WaitLoaded() const {
    if (!m_loading.valid()) return;
    // The gate is opened first, or get would wait on a thread still held at it. get consumes the
    // future, so later calls return at once.
    if (m_gate) m_gate->Open();
    std::unique_ptr<TWordsIndex> done = m_loading.get();
    // takeLoaded also replaces the group switches, search text and page range with the values the
    // thread read from work.dat.
    const_cast<TWordsIndex*>(this)->takeLoaded(*done);
}

void TWordsIndex::takeLoaded(TWordsIndex& from) {
    // Only the root object moves; deeper nodes stay where they are on the heap, so only the
    // first-level children need their parent pointer set again.
    MainRoot = std::move(from.MainRoot);
    // The letter nodes point up to the root, which has moved.
    for (const auto& child : MainRoot.sublinks) child->parent = &MainRoot;
    MaxID = from.MaxID;
    words_array = std::move(from.words_array);
    words_nodes = std::move(from.words_nodes);
    for (TWordRoot*& node : words_nodes)
        if (node == &from.MainRoot) node = &MainRoot;
    groupSwitches = from.groupSwitches;
    cur_search = from.cur_search;
    w_from = from.w_from;
    w_to = from.w_to;
}

void TWordsIndex::LoadIndexFromDir(const QString& path) {
    Clear();
    work_path = path;
    terms.folder = path;  // loaded, or made, at the first search
    const QDir dir(path);
    try {
        finishFilesTogether(path);  // a save a crash cut short
    } catch (const EVelmarError& e) {
        throw EVelmarError(QStringLiteral("The word index cannot be loaded: %1").arg(e.message()));
    }
    const QString mainFile = dir.filePath(QStringLiteral("main.dat"));
    // Without main.dat the index is simply empty, and no error is raised.
    if (!QFileInfo::exists(mainFile)) return;

    // current names the file being read, so an error message can point at it.
    QString current = mainFile;
    try {
        current = dir.filePath(QStringLiteral("work.dat"));
        LoadWorkDataFromDir(path);

        current = dir.filePath(QStringLiteral("words.dat"));
        words_array = QFileInfo::exists(current) ? loadStringList(current) : QStringList();
        words_nodes.assign(size_t(words_array.size()), nullptr);

        current = mainFile;
        TStream m(readFileBytes(mainFile));
        QString rootLetters = ReadString(m);
        // The next id and the version are optional in a short main.dat; the id is replaced by the
        // line count further down in any case.
        if (m.remaining() >= 4) MaxID = ReadInteger(m);
        if (m.remaining() >= 4) ReadInteger(m);  // format version

        const auto attach = [this](TWordRoot* node, const QString& word) {
            // Every tree word must have an id inside words.dat, no id may appear twice, and the
            // line at that id must be the word itself.
            if (size_t(node->id) >= words_nodes.size() || words_nodes[size_t(node->id)])
                throw EVelmarError(QStringLiteral("word id %1 does not match words.dat").arg(node->id));
            const QString& line = std::as_const(words_array).at(node->id);
            if (line != word)
                throw EVelmarError(QStringLiteral("word id %1 is '%2' in words.dat but '%3' in the tree")
                                       .arg(QString::number(node->id), line, word));
            words_nodes[size_t(node->id)] = node;
        };
        // Each root letter has its own file, named after the letter, holding that letter's
        // subtree.
        for (QChar letter : rootLetters) {
            current = letterFileName(path, letter);
            TStream f(readFileBytes(current));
            auto node = std::make_unique<TWordRoot>();
            node->parent = &MainRoot;
            MainRoot.letters += letter;
            MainRoot.sublinks.push_back(std::move(node));
            QString prefix(letter);
            MainRoot.sublinks.back()->ReadByte(f, attach, prefix);
        }
        current = dir.filePath(QStringLiteral("words.dat"));
        // The reverse check: every line of words.dat needs a word in the tree.
        for (size_t i = 0; i < words_nodes.size(); ++i)
            if (!words_nodes[i])
                throw EVelmarError(QStringLiteral("line %1 ('%2') has no word in the tree")
                                       .arg(QString::number(i + 1), words_array[qsizetype(i)]));
        // Line i of words.dat is word i and every id of the tree is below the
        // line count, so the next id is that count: never one that words.dat
        // already holds, and never one past a gap.
        MaxID = qint32(words_array.size());
    } catch (const EVelmarError& e) {
        // Any failure leaves an empty index, never half a tree.
        Clear();
        throw EVelmarError(QStringLiteral("The word index cannot be loaded: %1: %2")
                               .arg(QDir::toNativeSeparators(current), e.message()));
    }
}

QByteArray TWordsIndex::wordListBytes() const {
    // Encoded line by line into one buffer, kept for the next save: the list
    // is rewritten whenever a saved article brings a new word.
    const qsizetype n = words_array.size();
    // The cache is reused only when the line encoded last still shares its data with the copy kept
    // at that time; otherwise everything is encoded again from the first line.
    const bool encodedBefore = m_wordListLines > 0 && m_wordListLines <= n &&
                               words_array[m_wordListLines - 1].isSharedWith(m_wordListLast);
    if (!encodedBefore) {
        m_wordListBytes.clear();
        m_wordListLines = 0;
        m_wordListLast.clear();
    }
    qsizetype size = m_wordListBytes.size();
    // The reservation assumes one byte per character plus CR LF for each line.
    for (qsizetype i = m_wordListLines; i < n; ++i) size += words_array[i].size() + 2;
    m_wordListBytes.reserve(size);
    for (qsizetype i = m_wordListLines; i < n; ++i) {
        if (!appendCp1251(m_wordListBytes, words_array[i])) {
            // A word outside the code page: the whole file goes as UTF-8.
            m_wordListBytes.clear();
            m_wordListLines = 0;
            m_wordListLast.clear();
            QString text;
            text.reserve(size);
            for (const QString& l : words_array) text.append(l).append(QLatin1String("\r\n"));
            return encodeText(text);
        }
        m_wordListBytes.append("\r\n", 2);
    }
    m_wordListLines = n;
    m_wordListLast = n > 0 ? words_array[n - 1] : QString();
    return m_wordListBytes;
}

QByteArray TWordsIndex::mainFileBytes() const {
    TStream m;
    WriteString(m, MainRoot.letters);
    WriteInteger(m, MaxID);
    WriteInteger(m, kVersion);
    return m.data();
}

QByteArray TWordsIndex::letterBytes(QChar letter) const {
    const TWordRoot* node = MainRoot.child(letter);
    if (!node) return {};
    TStream f;
    node->WriteByte(f);
    return f.data();
}

// Each of these writes one kind of file through SaveFiles; a letter missing from the root writes
// nothing.
void TWordsIndex::SaveWordList() const { SaveFiles({}, true, false); }

void TWordsIndex::SaveMainFile() const { SaveFiles({}, false, true); }

void TWordsIndex::SaveLetter(QChar letter) const { SaveFiles(QString(letter), false, false); }

void TWordsIndex::SaveFiles(const QString& letters, bool wordList, bool mainFile) const {
    QList<std::pair<QString, QByteArray>> files;
    for (QChar letter : letters)
        if (MainRoot.child(letter)) files.append({QString(letter) + QStringLiteral(".dat"), letterBytes(letter)});
    if (wordList) files.append({QStringLiteral("words.dat"), wordListBytes()});
    if (mainFile) files.append({QStringLiteral("main.dat"), mainFileBytes()});
    // With nothing to write, not even the folder is made. Otherwise all the files go in one
    // writeFilesTogether call, and LoadIndexFromDir completes an interrupted one through
    // finishFilesTogether.
    if (files.isEmpty()) return;
    QDir().mkpath(work_path);
    writeFilesTogether(work_path, files);
}

void TWordsIndex::SaveIndexToDir(const QString& path) {
    QDir().mkpath(path);
    SaveWorkDataToDir(path);
    // work_path must be set before SaveFiles runs, because SaveFiles writes into it; every
    // first-letter file goes along with words.dat and main.dat.
    work_path = path;
    SaveFiles(MainRoot.letters, true, true);
}

// --- the index page ---

TWordsIndex::WordListPart TWordsIndex::GetWordList(const QString& prefix, int from, int to) const {
    WordListPart part;
    const TWordRoot* start = &MainRoot;
    // Starts from the node of the longest leading part of prefix that is in the tree, or else from
    // the root: for КОТХ with no Х under КОТ, the walk starts at КОТ.
    for (qsizetype len = prefix.size(); len > 0; --len) {
        if (const TWordRoot* n = FindWord(prefix.left(len))) {
            start = n;
            break;
        }
    }
    // With from 1 and to 50 this is 25: words 1 to 25 go to column1 and 26 to 50 to column2.
    const int firstColumnEnd = from + (to - from) / 2;
    std::vector<const TWordRoot*> stack{start};
    while (!stack.empty()) {
        const TWordRoot* n = stack.back();
        stack.pop_back();
        // Children are pushed in reverse so they are popped in letter order, giving a pre-order
        // walk in which each word comes before its longer forms.
        for (auto it = n->sublinks.rbegin(); it != n->sublinks.rend(); ++it) stack.push_back(it->get());
        if (n->id < 0 || !n->IsSelfAlive(groupSwitches)) continue;
        // total counts every live word under the start; shown counts only the words numbered from
        // to to, counting from 1.
        const int number = ++part.total;
        if (number < from || number > to) continue;
        const QString word = n->GetPrefix();
        (number <= firstColumnEnd ? part.column1 : part.column2) +=
            link(QStringLiteral("wrx:") + word, word) + QStringLiteral("<br>");
        ++part.shown;
    }
    return part;
}

QString TWordsIndex::subBlock(const TWordRoot& node, const QString& prefix, const QString& word, int p) const {
    // Lists the live children of node as links and opens only the child whose letter is the p-th
    // (1-based) of word. For КОТ, FillWWW calls this under К with p 2: О matches, so КО opens with
    // p 3; Т matches, and at p 4 the children of КОТ are listed but none is opened. p below 10
    // caps the depth.
    QString block;
    for (qsizetype i = 0; i < node.letters.size(); ++i) {
        const TWordRoot& child = *node.sublinks[size_t(i)];
        if (!child.IsAlive(groupSwitches)) continue;
        const QChar c = node.letters[i];
        if (i > 0 && GetLetterClass(QStringView(&c, 1)) != GetLetterClass(QStringView(node.letters).sliced(i - 1, 1)))
            block += QStringLiteral("<br>");
        const QString text = prefix + c;
        block += link(QStringLiteral("wrd:") + text, text) + u' ';
        if (p <= word.size() && c == word[p - 1] && p < 10)
            block += QStringLiteral("<br>") + subBlock(child, text, word, p + 1) + QStringLiteral("<br>");
    }
    // With no live child the result is an empty string, with no indented div.
    if (block.isEmpty()) return block;
    return QStringLiteral("<div style=\"margin-left:10px\">") + block + QStringLiteral("</div>");
}

QString TWordsIndex::FillWWW() {
    // Groups come from the view's checkboxes; when none is checked, every group that has a
    // checkbox is used. Without a view, a set of switches that are all off is turned all on.
    if (view) {
        bool any = false;
        for (int g = 1; g <= 6; ++g) {
            groupSwitches[size_t(g)] = view->hasGroupCheckBox(g) && view->groupChecked(g);
            any = any || groupSwitches[size_t(g)];
        }
        if (!any)
            for (int g = 1; g <= 6; ++g) groupSwitches[size_t(g)] = view->hasGroupCheckBox(g);
    } else if (std::none_of(groupSwitches.begin() + 1, groupSwitches.end(), [](bool b) { return b; })) {
        std::fill(groupSwitches.begin() + 1, groupSwitches.end(), true);
    }

    QString page = QStringLiteral("<body>");
    // The search is stored trimmed and upper-cased, so the next save of work.dat keeps it in that
    // form.
    cur_search = upperCaseSimple(cur_search.trimmed());

    for (qsizetype i = 0; i < MainRoot.letters.size(); ++i) {
        const QChar letter = MainRoot.letters[i];
        if (i > 0 && GetLetterClass(QStringView(&letter, 1)) !=
                         GetLetterClass(QStringView(MainRoot.letters).sliced(i - 1, 1)))
            page += QStringLiteral("<br>");
        page += link(QStringLiteral("wrd:") + letter, QString(letter)) + u' ';
        // Only the root letter equal to the search's first character is opened, and the walk
        // starts at its second character.
        if (!cur_search.isEmpty() && letter == cur_search[0])
            page += QStringLiteral("<br>") + subBlock(*MainRoot.sublinks[size_t(i)], QString(letter), cur_search, 2) +
                    QStringLiteral("<br>");
    }

    const WordListPart list = GetWordList(cur_search, w_from, w_to);
    QString range;
    if (list.total > 0) {
        if (w_from != 1) {
            // Back always means the 50 words before this page, however short this page is.
            const int backFrom = std::max(1, w_from - kPageSize);
            range += link(QStringLiteral("wfx:%1:%2").arg(backFrom).arg(w_from - 1), QStringLiteral("назад")) + u' ';
        }
        // E.g. w_from 1 with 50 shown and 120 in all reads с 1 по 50 из 120, with a forward link
        // to 51:100; on the page from 101 with 20 shown, no forward link appears and back leads to
        // 51:100.
        range += QStringLiteral("с %1 по %2 из %3").arg(w_from).arg(w_from + list.shown - 1).arg(list.total);
        if (w_from + list.shown - 1 < list.total)
            range += u' ' +
                     link(QStringLiteral("wfx:%1:%2").arg(w_from + kPageSize).arg(w_from + list.shown + kPageSize - 1),
                          QStringLiteral("вперед")) +
                     u' ';
    }
    page += QStringLiteral("<hr>") + range + QStringLiteral("<table border=0><tr><td>") + list.column1 +
            QStringLiteral("</td><td>") + list.column2 + QStringLiteral("</td></tr></table></body>");
    if (view) view->showPage(page);
    return page;
}

}  // namespace velmar
