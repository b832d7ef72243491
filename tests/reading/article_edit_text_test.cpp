// The article editor's text commands: "Удалить Span" settles or stops after
// its bound, "Переносы" finds the words with soft hyphens and "заменить"
// takes the hyphens out of exactly those words.

#include "common/qstring_printer.h"
#include "reading/article_edit_text.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace velmar {
namespace {

const QChar kShy(0x00AD);

TEST(RemoveAllSpans, RunsUntilNothingChangesOrTheBound) {
    // Each round unwraps one more level of the nested elements.
    const QString nested = u"<p><b><span><i><span lang=RU>слово</span></i></span></b></p>"_s;
    int rounds = 0;
    const QString settled = RemoveAllSpans(nested, kRemoveSpansMaxRounds, &rounds);
    EXPECT_FALSE(settled.contains(u"<span"_s)) << settled.toStdString();
    EXPECT_TRUE(settled.contains(u"слово"_s));
    EXPECT_GE(rounds, 2) << "the last round is the one that changed nothing";
    EXPECT_LT(rounds, kRemoveSpansMaxRounds);

    int bounded = 0;
    RemoveAllSpans(nested, 1, &bounded);
    EXPECT_EQ(bounded, 1) << "the bound stops the rounds";

    // A text with nothing to remove takes one round and comes back as it was.
    const QString plain = u"Просто текст без разметки."_s;
    EXPECT_EQ(RemoveAllSpans(plain, kRemoveSpansMaxRounds, &rounds), plain);
    EXPECT_EQ(rounds, 1);
    // Unbalanced markup is left as it is, and the rounds still end.
    const QString broken = u"<span>открыт <span>и не закрыт</span>"_s;
    EXPECT_EQ(RemoveAllSpans(broken, kRemoveSpansMaxRounds, &rounds), broken);
    EXPECT_EQ(rounds, 1);
}

TEST(SoftHyphens, FoundWordsAreReplacedAndOnlyThose) {
    struct Case {
        const char* label;
        QString text;
        QStringList words;     // SoftHyphenWords
        QStringList replace;   // the list "заменить" uses (a word may have been deleted from it)
        QString result;
    } cases[] = {
        {"none", u"нет переносов"_s, {}, {}, u"нет переносов"_s},
        {"one word twice, listed once",
         u"пере"_s + kShy + u"нос и пере"_s + kShy + u"нос"_s,
         {u"пере"_s + kShy + u"нос"_s},
         {u"пере"_s + kShy + u"нос"_s},
         u"перенос и перенос"_s},
        {"two words, one deleted from the list",
         u"сло"_s + kShy + u"во, де"_s + kShy + u"ло"_s,
         {u"сло"_s + kShy + u"во"_s, u"де"_s + kShy + u"ло"_s},
         {u"де"_s + kShy + u"ло"_s},
         u"сло"_s + kShy + u"во, дело"_s},
        {"several hyphens in a Latin word", u"hy"_s + kShy + u"phen"_s + kShy + u"ation"_s,
         {u"hy"_s + kShy + u"phen"_s + kShy + u"ation"_s}, {u"hy"_s + kShy + u"phen"_s + kShy + u"ation"_s},
         u"hyphenation"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(SoftHyphenWords(c.text), c.words);
        EXPECT_EQ(RemoveSoftHyphens(c.text, c.replace), c.result);
    }
}

TEST(WordListText, OneWordALineSortedAndDistinct) {
    EXPECT_EQ(WordListText(u"Свет и тьма, свет."_s), u"И\r\nСВЕТ\r\nТЬМА"_s);
}

}  // namespace
}  // namespace velmar
