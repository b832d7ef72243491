#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace velmar {

// The section panels of an article view, in the order of sections_list.
const QStringList& SectionNames();
// Their captions, parallel to SectionNames().
QString SectionCaption(const QString& name);

// Heights of one section panel: the whole panel and its header (the part
// that always stays).
struct TSectionPanelSize {
    int height = 0;
    int headerHeight = 20;
    bool visible = false;
};

// The height a panel starts with: Comments and Cites get room for 150 pixels
// of text, the others only their header.
int InitialSectionHeight(const QString& name, int headerHeight);
// What the enlarge button adds in all: 510 pixels for the scans, 150 for the
// others (it grows in steps of EnlargeStep).
int SectionEnlargeAmount(const QString& name);
inline constexpr int EnlargeStep = 15;

// The main view must keep this much height.
inline constexpr int MinMainViewHeight = 100;
inline constexpr int MaxShrinkRounds = 101;

// Height left for the main view: available (the frame less its bars and the
// visible splitters) less every visible panel.
int FreeSpace(int available, const std::vector<TSectionPanelSize>& panels);

// While the free height is below MinMainViewHeight, every visible panel goes
// to 90 % of its height (rounded), never below its header; at most
// MaxShrinkRounds rounds. Returns the rounds made.
int ShrinkSectionsToFit(std::vector<TSectionPanelSize>& panels, int available);

}  // namespace velmar
