#pragma once

#include <QVector>

// A sort marker on a journal column (Journal::Column); the first marker decides most.
struct SortMarker
{
    int column = -1;
    bool descending = false;
    bool operator==(const SortMarker& o) const { return column == o.column && descending == o.descending; }
};

using SortMarkers = QVector<SortMarker>;

// The markers after a click on a column title. A plain click sorts by that column alone: first in its
// first direction, each further click reversing. With Ctrl the column is added in its first direction,
// a second Ctrl-click reverses it and a third removes it.
SortMarkers clickSortMarker(const SortMarkers& markers, int column, bool firstDescending, bool ctrl);
