#include "modeler/featstore/KVXDataType.h"

namespace {

// Type text ids of the record kinds 1 to 41, by kind.
constexpr unsigned kTypeTextIds[42] = {
    0,                                  // 0: none
    1407, 1408, 1409,                   // extrude
    1410, 1411,                         // revolve
    1412, 1413,                         // sweep
    1414, 1415,                         // loft
    1416, 1417, 1418, 1419, 1420, 1421, // fillet, chamfer, patterns, mirror, shell
    1525, 1526, 1552,                   // move/copy, wrap, rib
    1563, 1562, 1571, 1572, 1573,       // cylindrical gears and rack
    1580, 1583,                         // bevel gears
    1582, 1581,                         // bevel arc gears
    1590, 1591, 1592, 1593, 1594, 1595, 1596, 1597,  // cylindrical splines
    1600, 1601,                         // conical splines
    1630, 1631, 1635, 1636,             // springs
};

}  // namespace

unsigned KVXDataTypeTextId(int type) {
  if (type < 1 || type > 41) return 0;
  return kTypeTextIds[type];
}
