#pragma once

#include <QString>

namespace velmar {

class TZvSearchArticle;
class TZvParameters;

// The box "Информация о письме" with the letter's metadata and the similar
// letters worth listing (likeness of at least minpercent, or marked as
// duplicates); "" for an article without letter metadata.
QString LetterInfoGenerateWWW(const TZvSearchArticle& a, const TZvParameters& params);

// The same metadata as the wiki template call "{{LetterInfo|…}}".
QString LetterInfoGenerate(const TZvSearchArticle& a);

}  // namespace velmar
