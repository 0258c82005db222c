#pragma once

#include "core/tickmodel.h"

class QTableView;

namespace gui {

// While the grid's model is ticking, a click anywhere on a row and the space bar tick or untick
// that row. Otherwise a click only moves to the row, and no key or click changes a tick.
void tickRowsByMouseAndKeyboard(QTableView *grid, core::TickModel *model);

} // namespace gui
