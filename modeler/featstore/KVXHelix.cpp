/*
 * Starts a helix with zero winding data, both flags false and kind 0; copies are memberwise.
 */
#include "modeler/featstore/KVXHelix.h"

KVXHelix::KVXHelix()
    : m_bFlag1(false),
      m_bFlag2(false),
      m_dTurns(0),
      m_dStartAngle(0),
      m_dHeight(0),
      m_dPitch(0),
      m_nKind(0) {}

KVXHelix::KVXHelix(const KVXHelix& other) = default;
KVXHelix& KVXHelix::operator=(const KVXHelix& other) = default;
