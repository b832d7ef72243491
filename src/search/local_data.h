#pragma once

#include "corpus/base_item.h"
#include "search/search_element.h"
#include "search/search_result.h"
#include "search/search_tree.h"
#include "search/search_var.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace velmar {

class TCorpus;
class TTermIndex;
class TZvParameters;
class TWordsIndex;
class TphpMorphy;
class TZvSearchArticle;

// One search: its query fields, the books searched, the found articles, the
// word statistics behind the spelling variants, sorting, grouping and the
// hiding of duplicate letters. The search scans the articles in memory.
class TLocalData : public TBaseItemClass {
public:
    // The word index and the dictionary may be missing: then no variants
    // are found, or no word forms.
    TLocalData(TCorpus& corpus, const TZvParameters& params, const TWordsIndex* WordIndex = nullptr,
               const TphpMorphy* phm = nullptr);

    // --- query ---
    void SetAllWordsSrch(const QString& value);
    void SetAnyWords(const QString& value);
    void SetExceptWords(const QString& value);
    void SetExactPhrase(const QString& value);
    // With MorphSearch: adds every form of every entry; the list stays
    // sorted, each string once.
    void AddMorphology(QStringList& list) const;

    // --- search ---
    void PreSearchInit();
    void ClearSearchResults();
    // Searches exactly these books; unknown ids are ignored.
    void ReadBookIDInformation(const QList<qint32>& bookIds);
    // False, without searching, when every criterion is empty. Throws
    // EVelmarError for an invalid regular expression.
    bool ExecuteSearchOverContent();
    // The term index the search answers from (by default the word index's);
    // null: every search scans the article texts. Either way the results
    // are the same.
    void UseTermIndex(TTermIndex* terms) { m_terms = terms; }
    TZvSearchResult* AddToSearchResultAYS(TZvSearchArticle* article, std::unique_ptr<TZvSearchResult> result = nullptr);

    // --- variants ---
    // Sets `used` in WordIsUsed for every word of every article the last
    // search found. A search leaves this to be done when first needed (by
    // GetIDWords and WriteByte, which call it): the variants panel is often
    // closed, and a frequent word finds tens of thousands of articles.
    void MarkUsedWords();
    void GetIDWords(const QStringList& w);
    void ConstructWordVarList();
    void SetResultVisibilityByVariants();
    QStringList AssignSearchVarsToStringList() const { return wordvarlist; }
    // Index in idwords of the n-th (1-based) visible variant, or -1.
    int GetSearchVarIdByVisibilityOrder(int n) const;

    // --- presentation ---
    void HideDuplicates();
    void ShowDuplicates();
    void SortBy();
    void SortLettersByDate();
    void SortLettersByIDBookIDOrder();
    // The visible results in SortBy order, as the list shows them.
    QList<TSearchListRow> PutSearchInListBox();
    // The visible results grouped by book, letters by year when asked.
    TSearchTree FillTreeViewBySearchResults();
    QString GetBriefInformationAboutSearch() const;
    QStringList CopySearchToStringList();

    int VisibleCount() const;
    TZvSearchResult* GetItemByVisibilityOrder(int n) const;  // 1-based
    TZvSearchResult* GetItemById(qint32 artId) const;
    void RemoveByid(qint32 artId);
    bool IsVisible(const TZvSearchResult& r) const;

    // --- saved search ---
    void WriteByte(TStream& f) override;
    void ReadByte(TStream& f) override;
    // selfdata/searchres.dat: a 32-bit version (1), then the encoding above.
    static constexpr qint32 kFileVersion = 1;
    void SaveToFile(const QString& fileName);
    // Throws EFileError or EReadError naming the file; this search is then
    // left as it was.
    void LoadFromFile(const QString& fileName);

    // --- fields ---
    QString FSearchAnyWords;
    QString FSearchAllWords;
    QString FSearchExceptWords;
    QString FSearchExactPhrase;  // as compared
    QString FSearchExactPhraseOriginal;
    QString Fidbooks;
    QString InitialSrchString;
    QString RegExpSearchString;
    TRecordList<TZvSearchResult> searchresults;
    QStringList SearchAnyWordsList;
    QStringList SearchAllWordsList;
    QStringList SearchExceptWordsList;
    QStringList MorphSummaryList;
    qint32 needtosorttype = 0;
    qint32 sortedtype = -1;
    bool locgroupbyyear = false;
    bool MorphSearch = false;
    std::vector<TSearchVar> idwords;
    // Complete after MarkUsedWords (empty until then when the search began
    // while the word index was still loading).
    std::vector<TWordUsingInfo> WordIsUsed;
    TBoolArray ArticleIsUsed;
    TBoolArray BookIsUsed;
    QStringList wordvarlist;
    QList<int> wordvarlistVars;  // the variant (index in idwords) of each wordvarlist entry
    bool anysearch = false, allsearch = false, exceptsearch = false, exactsearch = false;
    std::unique_ptr<TSearchElement> SrchElement;  // the parsed all-words query

private:
    TZvSearchArticle* articleOf(TZvSearchResult& r) const;
    void setArticleUsed(qint32 id, bool used);
    bool bookSearched(qint32 id) const;

    TCorpus& m_corpus;
    const TZvParameters& m_params;
    const TWordsIndex* m_index;
    const TphpMorphy* m_phm;
    TTermIndex* m_terms = nullptr;
    // The words a search marked in WordIsUsed; while m_markedKnown, every
    // other entry is as PreSearchInit leaves it (GetIDWords changes only
    // marked ones; loading a saved search does not keep the list).
    std::vector<qint32> m_marked;
    bool m_markedKnown = false;
    // The articles the last search found whose words are not yet marked in
    // WordIsUsed (the records live as long as the corpus).
    std::vector<const TZvSearchArticle*> m_unmarked;
    // Result records of earlier searches, to be used again.
    TRecordList<TZvSearchResult> m_spare;
    // The corpus's article list as the last PreSearchInit saw it, and the
    // largest article id found in it then.
    struct TArticleListSeen {
        const void* data = nullptr;
        size_t size = 0;
        qint32 maxId = 0;
        bool operator==(const TArticleListSeen&) const = default;
    };
    TArticleListSeen m_listSeen;
    qint32 m_maxArticle = 0;
    // WordIsUsed is still to be sized to the word index, which was loading
    // when the search began.
    bool m_wordsUnsized = false;
    void sizeWordMarks();
};

}  // namespace velmar
