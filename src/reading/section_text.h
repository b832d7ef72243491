#pragma once

#include <QString>

namespace velmar {

class TCorpus;
class TZvParameters;

// Links of a section text (comments and the like), in place: id links and
// page-name links become anchors to the corpus article or the encyclopedia
// page when the setting ShowWikiLinks is on (else plain shown text), and
// "[http… text]" becomes an external anchor.
void UpdateLinksToWWW(QString& tx, TCorpus& corpus, const TZvParameters& params);

// Wiki italics: the "''" marks become "<i>" and "</i>" in turn.
QString WikiToHTML(const QString& s);

}  // namespace velmar
