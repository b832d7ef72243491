#pragma once

#include "bookmarks/article_lookup.h"
#include "bookmarks/bookmark_tree.h"
#include "bookmarks/contents_tree.h"
#include "common/ole_date.h"

#include <QByteArray>
#include <QXmlStreamWriter>
#include <QString>

namespace velmar {

// The bookmark XML format (zvsearch.xml, its copies, tmpbuffer.xml, branch
// exports): a document element "ZvSearchBookmarksTree" with the attribute
// app="Поисковая система по книгам Вельмар", holding "item" elements with the
// attributes name, shlokaid, idbook, idorder, prior, canexport, created,
// isimport, wikiartname (in this order) and the children "comment",
// "thecite" and the nested items. UTF-8.

inline const QString kBookmarkRootElement = QStringLiteral("ZvSearchBookmarksTree");
inline const QString kBookmarkApp = QStringLiteral("Поисковая система по книгам Вельмар");

// Items nested deeper than this are refused (no reader's tree comes near
// it; a hostile file must not make every later save huge).
constexpr int kMaxBookmarkDepth = 1000;

// Reads a bookmark document under parent (null: the tree's root folder when
// it has one, else the top level) and returns the last top-level record
// read (null for none). A document that is not well-formed throws
// EConvertError naming source, line and column; the items read before the
// fault stay in the tree.
TBookmarkItem* XML2Tree(TBookmarkTree& tree, QByteArrayView xml, TBookmarkNode* parent,
                        const TArticleLookup& articles, const QString& source = QString());
// The same from a file (EFileError when it cannot be read).
TBookmarkItem* XML2TreeFile(TBookmarkTree& tree, const QString& fileName, TBookmarkNode* parent,
                            const TArticleLookup& articles);

// The document of a branch: start null or the root folder writes the
// children of the root folder (or the whole top level when there is none);
// any other start node is written alone with its subtree.
QByteArray Tree2XMLBytes(const TBookmarkTree& tree, const TBookmarkNode* start, const TArticleLookup& articles);
// The same for the contents tree (start null: every top-level node).
QByteArray ContentsTree2XMLBytes(const TContentsTree& tree, const TContentsNode* start,
                                 const TArticleLookup& articles);
// Writes Tree2XMLBytes to fileName through a temporary file renamed over
// it; throws EFileError and leaves the old file as it was on failure.
void Tree2XML(const TBookmarkTree& tree, const TBookmarkNode* start, const QString& fileName,
              const TArticleLookup& articles);

// GetWikiArtName: the stored title, looked up (and kept) when empty for an article.
QString GetWikiArtName(TBookmarkItem& r, const TArticleLookup& articles);

// Drops what XML 1.0 cannot hold: U+0000-U+001F except tab, LF and CR,
// U+FFFE, U+FFFF and unpaired surrogates.
QString XmlSafeText(const QString& s);
// Line ends as the program keeps them in texts: CR LF (LF or lone CR read
// from a file become CR LF).
QString ToCrLf(const QString& s);

// "created": written "dd.MM.yyyy H:mm:ss" whatever the locale; read in that
// form or date-only. A text that is neither gives 0 and is kept in
// createdText, to be written back as it was.
QString CreatedText(const TBookmarkItem& r);

// The record's attributes after its name, in the file's order: shlokaid,
// idbook, idorder, prior, canexport, created, isimport.
void WriteRecordAttributes(QXmlStreamWriter& w, const TBookmarkItem& r);
void SetCreatedFromText(TBookmarkItem& r, const QString& text);

}  // namespace velmar
