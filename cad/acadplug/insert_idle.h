// InsertIdle: 1 while no part is being dragged to its insertion point. The
// insertion clears it while the user picks the point, so that an insert
// request arriving meanwhile (the drag pumps window messages) knows to stop.
#pragma once

extern int InsertIdle;
