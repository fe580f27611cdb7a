#pragma once

#include <QString>

// The two editions differ only in texts, a few widths and the title; the
// edition is fixed when a program is built (see VQD_en.cpp).
enum class Edition { English, German };

struct EditionInfo {
    Edition edition;
    QString applicationTitle;
    // Left edge of the remote group's fields and the widths of the labels
    // whose German texts differ in length.
    int remoteFieldLeft;
    int scaleLabelWidth;
    int freqLabelWidth;
    int pretareLabelWidth;
    int ipLabelWidths[3];
};

const EditionInfo &editionInfo(Edition edition);
