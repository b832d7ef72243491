// The main window at the screen sizes readers have: the panels side by side
// without overlapping, every control of the search panel and the article
// view whole and inside its panel; a saved place off the screen brought onto
// it; the keyboard focus in the search box at start.

#include "ui/index_tab.h"
#include "ui/search_frame.h"
#include "ui_test_support.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using velmar::test::spinUntil;
using velmar::test::WindowFixture;
using velmar::ui::TZvMainForm;

namespace {

QString describe(const QWidget* w) {
    return QString::fromLatin1(w->metaObject()->className()) + u" '"_s + w->objectName() + u"'"_s;
}

std::string str(const QString& s) { return s.toStdString(); }

// The widget's rectangle in the coordinates of an ancestor.
QRect rectIn(const QWidget* w, const QWidget* ancestor) { return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size()); }

// The widgets inside panel that are on screen (windows of their own, such
// as pop-ups, left out).
QList<QWidget*> shownInside(QWidget* panel) {
    QList<QWidget*> out;
    for (QWidget* w : panel->findChildren<QWidget*>())
        if (!w->isWindow() && w->isVisible()) out << w;
    return out;
}

// Controls whose text a too small size would cut.
bool isTextControl(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) return !label->wordWrap();
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w);
}

// Every shown child of panel lies inside it, no two shown siblings overlap
// and no control is smaller than it needs to be.
void expectWholeAndApart(QWidget* panel, const char* size) {
    const QList<QWidget*> shown = shownInside(panel);
    ASSERT_FALSE(shown.isEmpty());
    for (QWidget* w : shown) {
        EXPECT_TRUE(panel->rect().contains(rectIn(w, panel)))
            << size << ": " << str(describe(w)) << " leaves " << str(describe(panel));
        if (isTextControl(w)) {
            const QSize least = w->minimumSizeHint();
            EXPECT_TRUE(w->width() >= least.width() && w->height() >= least.height())
                << size << ": " << str(describe(w)) << " is cut: " << w->width() << "x" << w->height() << " < "
                << least.width() << "x" << least.height();
        }
        for (QWidget* other : shown) {
            if (other == w || other->parentWidget() != w->parentWidget() || other < w) continue;
            EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                << size << ": " << str(describe(w)) << " overlaps " << str(describe(other));
        }
    }
}

TEST(WindowLayout, PanelsAndTheirControlsFitAtTheUsualScreenSizes) {
    struct Case {
        const char* label;
        QSize size;
    };
    const Case cases[] = {
        {"1024x768", {1024, 768}},
        {"1366x768", {1366, 768}},
        {"1920x1080", {1920, 1080}},
    };
    for (const Case& c : cases) {
        WindowFixture fx;
        TZvMainForm& w = *fx.window;
        // Results in the list and a count beside the switches.
        w.frSearch->edSimpleSearch->setText(u"свет"_s);
        w.frSearch->SimpleSearch();
        ASSERT_GT(w.frSearch->lbResults->count(), 0);
        w.resize(c.size);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QApplication::processEvents();
        EXPECT_LE(w.minimumSizeHint().width(), c.size.width()) << c.label << ": the window cannot be this narrow";
        EXPECT_LE(w.minimumSizeHint().height(), c.size.height()) << c.label << ": the window cannot be this low";
        // The window with its frame is no larger than the screen.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QMargins frame(w.geometry().left() - w.frameGeometry().left(), w.geometry().top() - w.frameGeometry().top(),
                             w.frameGeometry().right() - w.geometry().right(),
                             w.frameGeometry().bottom() - w.geometry().bottom());
        EXPECT_EQ(w.size(), c.size.boundedTo(screen.size().shrunkBy(frame))) << c.label;

        const QList<QWidget*> panels = {w.pnSoderIndex, w.pnZakladki, w.pnSrch, w.pnArticles};
        const QRect client = rectIn(w.centralWidget(), &w);
        for (QWidget* p : panels) {
            ASSERT_TRUE(p->isVisible()) << c.label << ": " << str(describe(p));
            EXPECT_TRUE(client.contains(rectIn(p, &w))) << c.label << ": " << str(describe(p)) << " leaves the window";
            EXPECT_GT(p->width(), 0) << c.label;
            for (QWidget* q : panels) {
                if (p < q) {
                    EXPECT_FALSE(rectIn(p, &w).intersects(rectIn(q, &w)))
                        << c.label << ": " << str(describe(p)) << " overlaps " << str(describe(q));
                }
            }
        }
        expectWholeAndApart(w.pnSrch, c.label);
        expectWholeAndApart(w.GetCurrentFrame(), c.label);
        EXPECT_TRUE(rectIn(w.pnArticles, &w).contains(rectIn(w.GetCurrentFrame(), &w))) << c.label;
        // The index page shares the contents panel's width.
        w.pnSoderIndex->setCurrentWidget(w.indexTab);
        QApplication::processEvents();
        expectWholeAndApart(w.indexTab, c.label);
        w.hide();
    }
}

TEST(WindowLayout, ASavedPlaceOffTheScreenIsBroughtOntoIt) {
    // A place saved on a larger screen: right and below the edges.
    WindowFixture fx({u"lastleft=1800"_s, u"lasttop=900"_s, u"lastwidth=1370"_s, u"lastheight=870"_s, u"wstate=0"_s});
    TZvMainForm& w = *fx.window;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen.size(), QSize(1920, 1080));
    // The window was placed for its saved size before the fixture resized it.
    EXPECT_EQ(w.pos(), QPoint(1920 - 1370, 1080 - 870));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(spinUntil([&] { return screen.contains(w.frameGeometry()); }, 3000))
        << "shown at " << w.frameGeometry().x() << "," << w.frameGeometry().y();

    // Restored from maximized to a place off the screen: brought back.
    w.setGeometry(QRect(1700, 800, 1370, 870));
    w.showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(w.isMaximized());
    w.showNormal();
    EXPECT_TRUE(spinUntil([&] { return !w.isMaximized() && screen.contains(w.frameGeometry()); }, 3000))
        << "restored at " << w.frameGeometry().x() << "," << w.frameGeometry().y() << " "
        << w.frameGeometry().width() << "x" << w.frameGeometry().height();
}

TEST(WindowLayout, TheSearchBoxHasTheFocusAtStart) {
    WindowFixture fx;
    TZvMainForm& w = *fx.window;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
    EXPECT_EQ(w.focusWidget(), w.frSearch->edSimpleSearch);
    if (QTest::qWaitForWindowActive(&w)) {
        EXPECT_EQ(QApplication::focusWidget(), w.frSearch->edSimpleSearch);
    }
}

}  // namespace
