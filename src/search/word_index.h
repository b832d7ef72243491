#pragma once

#include "corpus/base_item.h"
#include "search/term_index.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <future>
#include <memory>
#include <vector>

namespace velmar {

class TStartGate;

// What the index shows itself through: the index tab's six group check boxes,
// its page view and its one-shot refresh timer. The desktop program binds
// them; without a binding the index keeps its own group switches.
class TWordIndexView {
public:
    virtual ~TWordIndexView() = default;
    virtual bool hasGroupCheckBox(int group) const = 0;  // group 1..6
    virtual bool groupChecked(int group) const = 0;
    virtual void showPage(const QString& html) = 0;
    virtual void startRefreshTimer(int milliseconds) = 0;
};

// Mode values of AddWord.
constexpr int kAddWordLookup = -1000;  // anything below -271
constexpr int kAddWordRegister = 0;
constexpr int kAddWordOccurrence = 1;  // any positive value
constexpr int kRemoveWordOccurrence = -1;  // -270 .. -1

// One node of the letter tree: the word spelled by the letters from the root
// to it, with its id (-1 when no word ends here), the number of articles of
// each source group holding it and their ids.
class TWordRoot {
public:
    qint32 id = -1;
    QString letters;  // one character per child, parallel to sublinks
    std::vector<std::unique_ptr<TWordRoot>> sublinks;
    std::array<qint32, 6> bygroupCounters{};  // groups 1..6 at 0..5; use bygroup()
    TIntArray artids;
    TWordRoot* parent = nullptr;

    qint32& bygroup(int group) { return bygroupCounters[size_t(group - 1)]; }
    qint32 bygroup(int group) const { return bygroupCounters[size_t(group - 1)]; }

    TWordRoot* child(QChar letter) const;
    QString GetMyLetter() const;
    QString GetPrefix() const;
    bool IsSelfAlive(const std::array<bool, 7>& groups) const;
    bool IsAlive(const std::array<bool, 7>& groups) const;
    void CheckOrder();

    void WriteByte(TStream& f) const;
    // Reads this node and its subtree; calls onWord for every node with an id,
    // with the word it spells (prefix is the word of this node on entry).
    using WordVisitor = std::function<void(TWordRoot*, const QString& word)>;
    void ReadByte(TStream& f, const WordVisitor& onWord, QString& prefix, int depth = 0);
};

// The word index: every distinct word of the corpus in a letter tree with a
// permanent id, kept in data/idx/.
class TWordsIndex : public TBaseItemClass {
public:
    static constexpr qint16 kVersion = 2;

    TWordsIndex();
    ~TWordsIndex() override;
    qint16 GetVersion() const override { return kVersion; }

    // Empties the tree and the page state; the view binding stays. Waits
    // for loading in the background first, so that nothing loaded later
    // comes back.
    void Clear();

    // Loads the index from path in another thread, so that the program can
    // show its first article meanwhile; the page state (work.dat) is read
    // at once. WaitLoaded waits for the thread and takes what it read: the
    // index, or an empty one when a file is damaged (LoadIndexFromDir's
    // error). Everything that reads or changes the words calls WaitLoaded
    // first: the search, the index tab, reindexing.
    // With a gate the thread begins once the gate is opened: WaitLoaded
    // (and so everything above) opens it, the destructor calls it off.
    void StartLoading(const QString& path, std::shared_ptr<TStartGate> gate = {});
    // The same with the thread's work given (tests hold it back): load
    // returns the index read.
    void StartLoading(const QString& path, std::function<std::unique_ptr<TWordsIndex>()> load,
                      std::shared_ptr<TStartGate> gate = {});
    void WaitLoaded() const;
    // Opens the gate StartLoading was given, if any: the index will be
    // wanted soon. Never waits.
    void BeginLoading() const;
    // No loading is pending, or it has finished (WaitLoaded then returns at
    // once); never waits.
    bool loaded() const;

    TWordRoot* AddWord(const QString& w, qint32 artid, int add_v, int group);
    TWordRoot* FindWord(const QString& w) const;  // lookup without creating

    // Loads the index; throws EVelmarError naming the file when a file is
    // damaged or disagrees with the others, after emptying the index.
    void LoadIndexFromDir(const QString& path);
    void SaveIndexToDir(const QString& path);
    void LoadWorkDataFromDir(const QString& path);
    void SaveWorkDataToDir(const QString& path) const;
    void SaveLetter(QChar letter) const;
    void SaveWordList() const;
    void SaveMainFile() const;
    // Writes the files of letters, words.dat and main.dat as asked, all
    // together (writeFilesTogether): a crash never leaves a mix of old and
    // new files, which would not load.
    void SaveFiles(const QString& letters, bool wordList, bool mainFile) const;

    struct WordListPart {
        QString column1, column2;
        int total = 0;  // words under the prefix
        int shown = 0;  // words on this page
    };
    WordListPart GetWordList(const QString& prefix, int from, int to) const;
    // The whole index page; also shown through the view when one is bound.
    QString FillWWW();

    int wordCount() const { return int(words_array.size()); }
    TWordRoot* nodeOfWord(qint32 id) const;  // null for an id the index does not know

    TWordRoot MainRoot;
    qint32 MaxID = 0;
    QStringList words_array;
    std::vector<TWordRoot*> words_nodes;  // the node attached to each line of words_array
    std::array<bool, 7> groupSwitches{false, true, true, true, true, true, true};  // 1..6
    TWordIndexView* view = nullptr;
    QString cur_search;
    qint32 w_from = 1;
    qint32 w_to = 50;
    QString work_path;
    // The term index of the same corpus, kept beside the word index; the
    // search makes it ready on first use, hence mutable.
    mutable TTermIndex terms;

private:
    void takeLoaded(TWordsIndex& from);
    // The index StartLoading is reading. WaitLoaded is const because to its
    // readers the index has been loaded all along; what it takes over is
    // the index's own content.
    mutable std::future<std::unique_ptr<TWordsIndex>> m_loading;
    std::shared_ptr<TStartGate> m_gate;  // the one m_loading's thread waits at, if any

    QByteArray wordListBytes() const;
    // words.dat as last encoded, for its first m_wordListLines lines. The
    // list only grows at its end (an id is never given again), so a save
    // encodes only the words added since; m_wordListLast shares the last line
    // encoded, to tell that the list is still the one encoded.
    mutable QByteArray m_wordListBytes;
    mutable qsizetype m_wordListLines = 0;
    mutable QString m_wordListLast;
    QByteArray mainFileBytes() const;
    QByteArray letterBytes(QChar letter) const;
    QString subBlock(const TWordRoot& node, const QString& prefix, const QString& word, int p) const;
};

// Letter class of the first character: 0 Cyrillic capital or Ё, 1 Latin
// capital, 3 anything else.
int GetLetterClass(QStringView s);

}  // namespace velmar
