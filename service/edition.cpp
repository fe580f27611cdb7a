/*
 * Holds the fixed title and layout widths of each edition in one static table each; any value
 * other than German yields the English one.
 */
#include "edition.h"

const EditionInfo &editionInfo(Edition edition)
{
    static const EditionInfo english{
        Edition::English, QStringLiteral("Velquard (en)"), 88, 55, 63, 34, {51, 39, 42}};
    static const EditionInfo german{Edition::German, QStringLiteral("Velquard G.1"), 80, 52, 51, 31,
                                    {54, 48, 45}};
    return edition == Edition::German ? german : english;
}
