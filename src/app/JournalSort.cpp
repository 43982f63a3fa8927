/*
 * Computes the sort markers a title click leaves, from the markers before it; where the clicked
 * column stands among them decides between reversing, adding and removing.
 */
#include "JournalSort.h"

SortMarkers clickSortMarker(const SortMarkers& markers, int column, bool firstDescending, bool ctrl)
{
    // When the column appears twice, the last such marker counts.
    int at = -1;
    for (int i = 0; i < markers.size(); ++i) {
        if (markers.at(i).column == column)
            at = i;
    }
    if (!ctrl) {
        const bool descending = at >= 0 ? !markers.at(at).descending : firstDescending;
        return { { column, descending } };
    }
    SortMarkers result = markers;
    if (at < 0)
        result.append({ column, firstDescending });
    else if (result.at(at).descending == firstDescending)
        result[at].descending = !firstDescending;
    else
        result.remove(at);
    return result;
}
