#pragma once

#include "corpus/article_link.h"
#include "corpus/base_item.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace velmar {

class TCorpus;

// Which columns a database load fetches; stays LP_FULL in practice.
enum TLoadParts : quint8 { LP_FULL, LP_TEXTONLY, LP_TEXTANDWIKI, LP_SEARCHITEM, LP_TOSHOW, LP_XMLONLY };
enum TArtType : quint8 { AT_ARTICLE, AT_TREENODE };

// One chapter, paragraph, verse or letter of the corpus. The stored fields
// are written by WriteByte in the cache layout; the user's own data (links,
// comments, English text) live in files of their own.
class TZvSearchArticle : public TBaseItemClass {
public:
    static constexpr qint16 kVersion = 4;

    TZvSearchArticle() = default;
    explicit TZvSearchArticle(qint32 id) : Fid(id) {}

    qint16 GetVersion() const override { return kVersion; }
    void WriteByte(TStream& f) override;  // brings parcontU up to date first
    void ReadByte(TStream& f) override;

    qint32 id() const { return Fid; }
    void setId(qint32 v) { Fid = v; }

    // The text that search scans: upper case, without tags, stress marks
    // folded (FoldStressMarks).
    static QString MakeParcontU(const QString& parcont1);
    // The form the cache file stores: upper case without tags, stress
    // marks as they are written.
    static QString StoredParcontU(const QString& parcont1);
    // Russian texts mark stress with an accented vowel written as a
    // character reference ("&#243;" for о, "&#225;" for а, "&#233;" for е)
    // or with a combining acute (U+0301, or "&#769;"). The search sees the
    // plain vowel, as the word index does: the reference becomes the
    // upper-case Cyrillic vowel and the combining acute is dropped. A text
    // without stress marks comes back shared, not copied.
    static QString FoldStressMarks(const QString& upperPlain);

    // Revisions of the article's wiki page dated on or before this date are
    // never offered as updates.
    TDateTime maxdate() const;

    // Encyclopedia page names.
    QString GetWikiArticleName(bool templatename) const;
    QString GetWikiArticleNameKav(bool templatename) const;
    QString LGetWikiArticleName() const;  // display form

    // Links (the list is not part of the cache encoding). The list is read
    // from the article's link file when the article is shown or before its
    // links change; a link file is only ever written from a list read from it
    // in this run, so that links the run never saw are not lost.
    TArticleLink* GetLinkTo(qint32 art_id) const;
    TArticleLink* GetBackLinkTo(qint32 art_id) const;
    // Takes lnk over; adds the mirror link to the other article and rewrites
    // both link files. False (with a message) when refused, and then nothing
    // has changed: the links of both articles are read first, and a link file
    // that cannot be read refuses the change.
    bool AddLink(TCorpus& corpus, std::unique_ptr<TArticleLink> lnk);
    // Removes lnk (one of intralinks) and its counterpart in the other
    // article, and rewrites both link files. False when lnk is not in the
    // list or a link file of the two cannot be read; nothing changes then.
    bool RemoveLink(TCorpus& corpus, const TArticleLink* lnk);
    // Reads the link file (no file: no links). Throws EConvertError naming
    // the file for one that cannot be read; the list is then empty and
    // counts as not read.
    void LoadIntraLinks(const TCorpus& corpus);
    // Reads the link file unless it was read in this run. False when it
    // cannot be read; the problem is shown through the corpus's message hook.
    bool EnsureIntraLinks(const TCorpus& corpus);
    bool IntraLinksLoaded() const { return m_intralinksLoaded; }
    // Writes the list to the link file (deletes the file for an empty list).
    // Writes nothing and returns false when the list was not read from the
    // file in this run.
    bool UpdateLinksToFile(const TCorpus& corpus) const;

    void LoadSelfComments(const TCorpus& corpus);
    void UpdateSelfComments(const TCorpus& corpus) const;
    void LoadEng(const TCorpus& corpus);
    void UpdateEng(const TCorpus& corpus);

    bool HasWordById(qint32 id_word) const;
    bool ArticleExists() const { return Fid != -1 || !FConnected; }

    // Side data (the text kept in otherdataxml). CombineXML also stores the
    // reader's own comment; SideDataText only builds the text, reporting
    // unequal correction lists through warn.
    QString CombineXML(TCorpus& corpus) const;
    QString SideDataText(const std::function<void(const QString&)>& warn) const;
    void ReadSideData(const QString& xml);
    void ClearDuplicates();
    // Sets the mark of every duplicate entry for dupid and stores the side
    // data, which rewrites the link file too: so the links are read first,
    // and the change is refused (false, reported) when they cannot be.
    bool SetDupeForID(TCorpus& corpus, const QString& dupid, const QString& dupval);

    // --- fields, in the order of the cache record ---
    qint32 Fid = 0;
    bool needFqryToFree = false;
    bool FConnected = false;
    TArtType ArtType = AT_ARTICLE;
    TRecordList<TZvSearchArticle> subarticles;  // stored, never filled
    TLoadParts LoadParts = LP_FULL;
    QString parcont1;
    QString parcontU;
    QString pareng;
    QString id_par;
    qint32 id_book = 0;
    qint32 id_order = 0;
    QString linktoscan, linktoscan1, linktoscan2, linktoscan3;
    QString parname;
    QString wikititle;
    QString selfcomments;
    TDateTime versiondate = 0;
    TDateTime updateversiondate = 0;
    QString newpname;
    qint32 slovex = 0;
    TDateTime lastcheck = 0;
    TDateTime dtletter = 0;
    QString username;
    qint32 idwikiedit = 0;
    TIntArray wrds2;
    QString izdat;
    QString comments;
    TDateTime commentsdate = 0;
    bool commentsneedUpdate = false;
    QString fromsymphony;
    TDateTime symdate = 0;
    bool symneedUpdate = false;
    QString fromletters;
    TDateTime fromlettersdate = 0;
    bool fromlettersNeedUpdate = false;
    QString redactions;
    TDateTime redactionssdate = 0;
    bool redactionsNeedUpdate = false;
    QString othersources;
    TDateTime othersourcesdate = 0;
    bool othersourcesNeedUpdate = false;
    bool articleNeedUpdate = false;
    bool SomethingNeedsUpdate = false;
    QString otherdataxml;
    QString bookname;
    QString letterfrom, letterto, letterfromaddr, lettertoaddr, letterdate, letterizd;
    QString realWikiArticleName;
    qint32 id_group = 0;
    qint32 book_order = 0;
    bool visible = true;
    QStringList allwords;
    QStringList scans;
    QStringList corr_bylo, corr_stalo;
    TDateTime correctionsdate = 0;
    QStringList duplicatenames, duplicateIDs, duplicatePercs, duplicateMarks;
    std::vector<std::unique_ptr<TArticleLink>> intralinks;
    qint16 SavedVersion = kVersion;
    bool HasJO = false;

private:
    bool m_intralinksLoaded = false;  // intralinks were read from the link file in this run
};

// The part of an article's title that names it within its book: after its
// only ".", or without a leading "Ч.".
QString ProceedParname(const QString& parname);

// The display name of an article in its book's lists: id_par, or linktoscan
// when that is empty.
QString ArticleDisplayName(const TZvSearchArticle& a);

// A letter's date from its id_par: dates after 01.01.2000 lost their century
// (two-digit years) and are moved back a hundred years; 0 when unreadable.
TDateTime ParseLetterDate(const QString& id_par, int currentYear = 0);

}  // namespace velmar
