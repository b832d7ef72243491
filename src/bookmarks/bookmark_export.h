#pragma once

#include "bookmarks/article_lookup.h"
#include "bookmarks/bookmark_tree.h"
#include "bookmarks/contents_tree.h"

#include "settings/parameters.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace velmar {

// Text for HTML and XML: & < > " escaped.
QString EscapeHtml(const QString& s);

// Links are the encyclopedia addresses of the articles (WikiPageAddress of
// params.WikiServer), percent-encoded.

// The browser bookmark file (NETSCAPE-Bookmark-file-1, UTF-8, CR LF) of a
// branch (null or the root folder: its children, else the whole top level).
// Folders become "<DT><H3>" headings with a "<DL><p>" list, bookmarks
// "<DT><A HREF=...>" lines with their cite in "<DD>"; every name and cite is
// escaped. The root folder itself is never written.
QByteArray Tree2FireFox(const TBookmarkTree& tree, const TBookmarkNode* start, const TZvParameters& params,
                        const TArticleLookup& articles);
QByteArray ContentsTree2FireFox(const TContentsTree& tree, const TContentsNode* start, const TZvParameters& params,
                                const TArticleLookup& articles);

// XBEL, the open bookmark exchange format: folders with a title, bookmarks
// with the encyclopedia address of the article, the cite in "desc" (the
// comment for folders) and every other field in
// <info><metadata owner="velmar-reader" .../></info>, so that an import
// rebuilds the same tree. A bookmark with children is written as a folder
// carrying its article in the metadata.
QByteArray Tree2Xbel(const TBookmarkTree& tree, const TBookmarkNode* start, const TZvParameters& params,
                     const TArticleLookup& articles);

struct TXbelImport {
    int folders = 0;
    int bookmarks = 0;
    int skipped = 0;  // bookmarks whose address names no article of the corpus
};
// Reads XBEL under parent (null: the root folder when used, else the top
// level). Bookmarks of other programs are matched to articles by the
// "title=" of their address. Throws EConvertError for a document that is
// not well-formed or not XBEL; what was read before stays.
TXbelImport Xbel2Tree(TBookmarkTree& tree, QByteArrayView xml, TBookmarkNode* parent,
                      const TArticleLookup& articles, const QString& source = QString());

// The reader's own comments: selfdata and its subfolders, files "sc" + id +
// ".txt" with a text that is not blank, in path order.
struct TSelfComment {
    int articleId = 0;
    QString text;
    QString file;
};
std::vector<TSelfComment> ReadSelfComments(const QString& selfdataFolder);

}  // namespace velmar
