#pragma once

#include "bookmarks/bookmark_item.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace velmar {

class TCorpus;
class TZvParameters;
struct THomeFolders;

// The choices of the dialog "Параметры подборки".
struct TPodborkaChoices {
    bool addartname = true;   // "Название статьи" (the title is always produced)
    bool addfulltext = true;  // "полный текст статьи"
    bool addcites = false;    // "цитата"
    bool addcomments = false; // "комментарий"
    bool artnamelink = true;  // "ссылка" (else "текст")
    bool wikiformat = false;  // "вики-формат" (else "текст")
};

// Builds one HTML document (or, in wiki format, a page showing the wiki
// source of an encyclopedia article) from a list of collection items.
class TPodborkaMaker {
public:
    TPodborkaMaker(TCorpus& corpus, const TZvParameters& params, bool redactormode = false);

    QString podborkaTxt;                // the finished document
    std::vector<TBookmarkItem*> items;  // not owned, in order
    // Progress while building (position, maximum); a maximum of 0 hides it.
    std::function<void(int position, int maximum)> ProgressBar;
    bool askparams = true;
    bool addcites = false;
    bool addcomments = false;
    bool addfulltext = true;
    bool addartname = true;
    bool wikiformat = false;
    bool artnamelink = true;
    QString srchString;  // its words are highlighted (HighlightSearch and highlightPodborkaExport)

    // The parameter dialog: fills the choices, false when cancelled. Without
    // one (a command line) the flags stay as they are.
    std::function<bool(TPodborkaChoices& choices)> ParamsDialog;

    // What the last build left out, for the note shown after it.
    int missingItems = 0;     // article or book no longer in the corpus
    int outsideGroups = 0;    // wiki format: book outside groups 1..6

    void SetChoices(const TPodborkaChoices& c);
    TPodborkaChoices Choices() const;
    bool GetParamsFromDialog();
    void MakePodborka();
    // The note on what the last build left out; empty when nothing.
    QString Notes() const;

private:
    QString itemText(const TBookmarkItem& r, bool& hasRefs) const;

    TCorpus& m_corpus;
    const TZvParameters& m_params;
    bool m_redactormode;
};

// The document's bytes in the code page it declares (Windows-1251): every
// character outside it becomes a numeric character reference, so nothing is
// lost and nothing turns into "?".
QByteArray HtmlToCp1251(const QString& html);

// The same text with those characters as references, for writers that
// encode Windows-1251 themselves.
QString HtmlNumericRefs(const QString& html);

// "В формате HTML" and the file handed to the word processor: writes the
// document through a temporary file renamed over fileName (EFileError,
// leaving the old file as it was, on failure).
void SavePodborkaHtml(const QString& document, const QString& fileName);

// Writes the document to a fresh page file of the temp folder (prefix
// "podborka") and returns its name; EFileError on failure.
QString PodborkaToPageFile(const QString& document, const THomeFolders& folders);

// --- formats for other programs ---------------------------------------------

// Plain text: one block per item, the caption, the reference (book and
// encyclopedia title), the cite, the comment and the full text as chosen,
// blocks separated by a blank line. Missing items are skipped (missing counts
// them).
QString PodborkaToText(const std::vector<TBookmarkItem*>& items, TCorpus& corpus, const TPodborkaChoices& choices,
                       int* missing = nullptr);
// CSV with ";" separators and a header line: article caption, book,
// encyclopedia title, cite, comment, date added. Fields with ";", quotes or
// line ends are quoted.
QString PodborkaToCsv(const std::vector<TBookmarkItem*>& items, TCorpus& corpus, int* missing = nullptr);

}  // namespace velmar
