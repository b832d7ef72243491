// File names and places in the wiki's upload folder.

#include "common/qstring_printer.h"
#include "sync/wiki_files.h"

#include <gtest/gtest.h>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

TEST(WikiFiles, HashedPathOfTheStoredName) {
    struct Case {
        QString name;
        QString path;
    } cases[] = {
        // MD5("Scan_page_1.png") starts 73…: the first letter is upper case, "_" is kept.
        {u"scan_page_1.png"_s, u"/images/7/73/Scan_page_1.png"_s},
        {u"scan page 1.png"_s, u"/images/7/73/Scan_page_1.png"_s},
        // MD5 of the UTF-8 bytes of "Скан_страницы_2.png" starts 14…; the name is percent-encoded.
        {u"скан страницы 2.png"_s,
         u"/images/1/14/%D0%A1%D0%BA%D0%B0%D0%BD_%D1%81%D1%82%D1%80%D0%B0%D0%BD%D0%B8%D1%86%D1%8B_2.png"_s},
    };
    for (const Case& c : cases) EXPECT_EQ(WikiHashedFilePath(c.name), c.path) << c.name.toStdString();
}

TEST(WikiFiles, OnlySinglePathComponentsAreFileNames) {
    struct Case {
        QString name;
        bool safe;
    } cases[] = {
        {u"скан 1.png"_s, true}, {u"a..b.png"_s, true},  {u""_s, false},         {u"."_s, false},
        {u".."_s, false},        {u"../x.png"_s, false}, {u"a/b.png"_s, false},  {u"a\\b.png"_s, false},
        {u"C:x.png"_s, false},   {u"a\nb"_s, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSafeFileName(c.name), c.safe) << c.name.toStdString();
}

}  // namespace
