#include "edit/selection.h"

#include <algorithm>
#include <optional>

#include "platform/graphics/graphics.h"
#include "voice/view.h"

namespace {

struct marked_point {
    int64_t position = 0;
    int16_t column = 40;
};

marked_point points[3];

// The view the positions were last made for; none before the first drawing.
std::optional<sound_view> positions_view;

marked_point& point(mark which) { return points[static_cast<int>(which)]; }

// A view nobody told us of keeps the columns and takes the samples anew.
void follow_shown_view() {
    if (positions_view == shown_view) return;
    for (marked_point& p : points) p.position = position_at_column(p.column);
    positions_view = shown_view;
}

}  // namespace

int64_t marked_position(mark which) {
    follow_shown_view();
    return point(which).position;
}

int16_t marked_column(mark which) {
    follow_shown_view();
    return point(which).column;
}

int64_t position_at_column(int column) { return column_position(shown_view, column); }

void mark_at_column(mark which, int column) {
    follow_shown_view();
    point(which) = {.position = position_at_column(column), .column = static_cast<int16_t>(column)};
}

void mark_at_position(mark which, int64_t position) {
    follow_shown_view();
    const int column = within_bounds(which, first_column_of(shown_view, position));
    // A sample the view does not show (a zoom around the pointer left it
    // behind) gives way to the one its line stands on.
    const double shown_at = position_column(shown_view, position);
    const bool shown = shown_at >= 0 && shown_at < getmaxx() + 1;
    point(which) = {.position = shown ? position : position_at_column(column), .column = static_cast<int16_t>(column)};
}

int leftmost_column(mark which) { return which == mark::end ? marked_column(mark::start) : 1; }

int rightmost_column() { return getmaxx() - 1; }

int within_bounds(mark which, int column) {
    return std::clamp(column, leftmost_column(which), std::max(leftmost_column(which), rightmost_column()));
}
