#pragma once

// The test wiki that the CTest fixture "wiki" started (tests/wiki/wiki.sh).
// Its address is in $VELMAR_WIKI_DIR/url; a test that finds none fails.

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

namespace velmar::test {

inline QString wikiUrl() {
    QFile file(qEnvironmentVariable("VELMAR_WIKI_DIR") + QStringLiteral("/url"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

// Base class of the network tests: fails (never skips) without a wiki.
class WikiTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = wikiUrl();
        ASSERT_FALSE(server.isEmpty()) << "the test wiki is not running (fixture wiki_start, "
                                          "VELMAR_WIKI_DIR=" << qEnvironmentVariable("VELMAR_WIKI_DIR").toStdString() << ")";
    }
    QString server;
};

}  // namespace velmar::test
