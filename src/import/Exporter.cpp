/*
 * Keeps the six bounds of positions fed in one at a time. After Constructor, the first
 * CheckPosition sets every bound to that point, and later calls widen the bounds. ScaledBlock
 * scales the bounds into a float block.
 */
#include "import/Exporter.h"

#include <cmath>

void Exporter::Constructor() {
  m_dXmax = m_dXmin = 0.0;
  m_dYmax = m_dYmin = 0.0;
  m_dZmax = m_dZmin = 0.0;
  m_hasReadOneValue = false;
}

void Exporter::CheckPosition(double x, double y, double z) {
  // Without this flag, the zero bounds left by Constructor would pull the origin into the box.
  if (!m_hasReadOneValue) {
    pSetTo(x, y, z);
    m_hasReadOneValue = true;
    return;
  }
  pGrow(x, y, z);
}

void Exporter::pSetTo(double x, double y, double z) {
  m_dXmin = m_dXmax = x;
  m_dYmin = m_dYmax = y;
  m_dZmin = m_dZmax = z;
}

void Exporter::pGrow(double x, double y, double z) {
  if (m_dXmax < x) m_dXmax = x;
  if (x < m_dXmin) m_dXmin = x;
  if (m_dYmax < y) m_dYmax = y;
  if (y < m_dYmin) m_dYmin = y;
  if (m_dZmax < z) m_dZmax = z;
  if (z < m_dZmin) m_dZmin = z;
}

// The box's own updates never leave min above max, so fabs changes only bounds that were written
// from outside.
double Exporter::GetLengthX() const { return std::fabs(m_dXmax - m_dXmin); }
double Exporter::GetLengthY() const { return std::fabs(m_dYmax - m_dYmin); }
double Exporter::GetLengthZ() const { return std::fabs(m_dZmax - m_dZmin); }

bool Exporter::SaveToWS(const std::filesystem::path&) { return false; }

BoxBlock Exporter::ScaledBlock(double scale) const {
  BoxBlock b{};
  b[boxblock::XMin] = static_cast<float>(m_dXmin * scale);
  b[boxblock::XMax] = static_cast<float>(m_dXmax * scale);
  b[boxblock::YMin] = static_cast<float>(m_dYmin * scale);
  b[boxblock::YMax] = static_cast<float>(m_dYmax * scale);
  b[boxblock::ZMin] = static_cast<float>(m_dZmin * scale);
  b[boxblock::ZMax] = static_cast<float>(m_dZmax * scale);
  return b;
}
