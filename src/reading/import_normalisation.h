#pragma once

#include <QString>

namespace velmar {

class TCorpus;

// Downloaded wiki page text → stored markup, in place: entities decoded,
// categories and framing templates removed, every wiki link turned into an
// id link (index titles are created as needed). False, with the message
// "ошибка! в тексте нарушен баланс скобок {{ }}" shown through the corpus,
// when a framing template is not closed; the text is then left as it was
// before the templates were touched and nothing further is done.
// entitiesDecoded: the text's character references were already decoded once
// (the wiki API reader does that), so "&lt;b&gt;" in it is literal wiki text
// and must not be decoded a second time into markup.
bool StandartContentProcessing(QString& s1, TCorpus& corpus, bool entitiesDecoded = false);

// True when every "{{" of s is closed by a "}}" and no "}}" comes before its
// "{{" (counted left to right, so "{{{1}}}" is balanced).
bool TemplateBracesBalanced(const QString& s);

// Deletes every "[[Category:…]]" and "[[Категория:…]]"; an unclosed one stays.
QString RemoveCategories(const QString& s);

// Pictures and wiki links to id form, in place. A link to a page that is
// neither a corpus article nor a known index title creates the index title.
void ChangeWikiLinks2IdLinks(QString& tx, TCorpus& corpus);

}  // namespace velmar
