#include "scene/RangeMemory.h"

#include "crystal/Atom.h"
#include "platform/SystemFacts.h"
#include "platform/Text.h"
#include "scene/Elem3D.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <mutex>
#include <string_view>

namespace scene {
namespace {

// The smallest sphere mesh: (4 x (2 - 1) + 2) vertices of three floats each
// for position, normal and colour, and 2 x 4 x (2 - 1) triangles of three
// 32-bit indices.
constexpr double kSmallestMeshBytes = (4.0 * 1.0 + 2.0) * 12.0 * 3.0 + 2.0 * 4.0 * 1.0 * 12.0;

std::mutex gMutex;
std::function<std::uint64_t()> gSource;

// MemAvailable of /proc/meminfo in bytes; 0 when it cannot be read.
std::uint64_t MemAvailable() {
  std::string meminfo;
  if (!platform::ReadWholeFile("/proc/meminfo", meminfo)) return 0;
  return platform::MemoryFromMeminfo(meminfo, "MemAvailable");
}

std::uint64_t SystemAvailableMemory() {
  if (const std::uint64_t available = MemAvailable()) return available;
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

// An axis's share of the estimate.
double AxisFactor(float low, float high) {
  const double extent = static_cast<double>(high) - static_cast<double>(low);
  if (!(extent >= 0.0)) return 0.0;  // swapped, or not a number
  return extent < 1.0 ? 1.0 : extent;
}

// A finite count or size as whole digits.
std::string Whole(double value) {
  char text[400];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

}  // namespace

double BytesPerRenderAtom() {
  return static_cast<double>(sizeof(Atom) + sizeof(Elem3D) + sizeof(Elem3D*)) + kSmallestMeshBytes;
}

double EstimatedRangeAtoms(std::size_t atoms, const std::array<float, 6>& range) {
  if (atoms == 0) return 0.0;
  return static_cast<double>(atoms) * AxisFactor(range[0], range[1]) * AxisFactor(range[2], range[3]) *
         AxisFactor(range[4], range[5]);
}

std::uint64_t AvailableMemory() {
  std::function<std::uint64_t()> source;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    source = gSource;
  }
  return source ? source() : SystemAvailableMemory();
}

void SetAvailableMemorySource(std::function<std::uint64_t()> source) {
  std::lock_guard<std::mutex> lock(gMutex);
  gSource = std::move(source);
}

std::string RangeMemoryMessage(std::size_t atoms, const std::array<float, 6>& range) {
  const double count = EstimatedRangeAtoms(atoms, range);
  const std::uint64_t available = AvailableMemory();
  const double needed = count * BytesPerRenderAtom();
  if (available == 0 || needed <= static_cast<double>(available)) return {};
  constexpr const char* kPlease = " Please choose a smaller display range.";
  if (!std::isfinite(needed)) return std::string("The display range is unbounded.") + kPlease;
  constexpr double kMB = 1024.0 * 1024.0;
  return "The display range would hold about " + Whole(count) + " atoms, which need about " +
         Whole(std::ceil(needed / kMB)) + " MB of memory, but only " +
         Whole(std::floor(static_cast<double>(available) / kMB)) +
         " MB are available." + kPlease;
}

}  // namespace scene
