// The sphere list: sizing that keeps its elements and never lowers the
// capacity, visible counts, sharing by Append, comparison, checked indexes,
// and the sizing worker behind "Set Element Size" with its reports and
// cancel.
#include "WorkerRuns.h"

#include "FakeClock.h"
#include "platform/RuntimeException.h"
#include "scene/GroupElem3D.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The element objects in slots 0 to count - 1.
std::vector<Elem3D*> Elements(const GroupElem3D& g) {
  // The pointers themselves are collected, so tests can check identity, not only values.
  std::vector<Elem3D*> out;
  for (std::int64_t i = 0; i < g.GetSize(); ++i) out.push_back(g.GetElem(i));
  return out;
}

// An empty list rejects index 0 and index -1, for reading and for CopyElem alike.
TEST(GroupElem3D, NewListIsEmptyAndIndexesAreChecked) {
  GroupElem3D g;
  EXPECT_EQ(g.GetSize(), 0);
  EXPECT_EQ(g.GetCapacity(), 0);
  EXPECT_EQ(g.GetVisibleSize(), 0);
  EXPECT_THROW(g.GetElem(0), OutOfBoundsException);
  EXPECT_THROW(g.CopyElem(0, Elem3D()), OutOfBoundsException);
  EXPECT_THROW(g.GetElem(-1), OutOfBoundsException);
}

TEST(GroupElem3D, SizingKeepsElementsAndNeverLowersTheCapacity) {
  GroupElem3D g;
  // SetElemSize takes a last index: 4 gives 5 default elements and a capacity of 5.
  g.SetElemSize(4);
  EXPECT_EQ(g.GetSize(), 5);
  EXPECT_EQ(g.GetCapacity(), 5);
  const std::vector<Elem3D*> first = Elements(g);
  for (Elem3D* e : first) {
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->Compare(Elem3D()));
  }
  first[1]->Position().X(3);

  // Shrinking to index 2 lowers the count to 3 but keeps all 5 objects stored, and they can still
  // be read past the count.
  g.SetElemSize(2);
  EXPECT_EQ(g.GetSize(), 3);
  EXPECT_EQ(g.GetCapacity(), 5);
  EXPECT_EQ(g.GetStorageSize(), 5);
  EXPECT_EQ(Elements(g), std::vector<Elem3D*>(first.begin(), first.begin() + 3));
  EXPECT_EQ(g.GetElem(1)->Position().X(), 3.0);
  EXPECT_EQ(g.GetElem(3), first[3]);  // past the count, still stored
  EXPECT_EQ(g.GetElem(4), first[4]);

  // Index -1 empties the count while the capacity stays 5; -2 is out of bounds.
  g.SetElemSize(-1);
  EXPECT_EQ(g.GetSize(), 0);
  EXPECT_EQ(g.GetCapacity(), 5);

  // Growing to index 6 keeps the five existing objects in front and adds two new ones, so the
  // capacity becomes 7.
  g.SetElemSize(6);  // grows: the five kept, two new
  EXPECT_EQ(g.GetCapacity(), 7);
  const std::vector<Elem3D*> grown = Elements(g);
  EXPECT_EQ(std::vector<Elem3D*>(grown.begin(), grown.begin() + 5), first);
  EXPECT_NE(grown[5], nullptr);
  EXPECT_NE(grown[6], nullptr);
  EXPECT_THROW(g.SetElemSize(-2), OutOfBoundsException);
}

TEST(GroupElem3D, VisibleCountIsSetFromTheLastIndex) {
  GroupElem3D g;
  // The visible count is one more than the index given, so 9 gives 10 and -1 gives 0.
  g.SetVisibleSize(9);
  EXPECT_EQ(g.GetVisibleSize(), 10);
  g.SetVisibleSize(-1);
  EXPECT_EQ(g.GetVisibleSize(), 0);
  // SetSize changes the count alone, without creating storage.
  g.SetSize(3);
  EXPECT_EQ(g.GetSize(), 3);
  EXPECT_EQ(g.GetStorageSize(), 0);
}

TEST(GroupElem3D, ResetDropsTheStorageButKeepsCapacityAndVisibleCount) {
  GroupElem3D g;
  g.SetElemSize(4);
  g.SetVisibleSize(3);
  // Reset drops the stored objects but keeps the capacity of 5 and the visible count of 4.
  g.Reset();
  EXPECT_EQ(g.GetSize(), 0);
  EXPECT_EQ(g.GetStorageSize(), 0);
  EXPECT_EQ(g.GetCapacity(), 5);
  EXPECT_EQ(g.GetVisibleSize(), 4);

  // After a Reset, sizing to index 1 gives 5 slots with only the first two filled; CopyElem into
  // an empty slot throws NilObjectException.
  g.SetElemSize(1);
  EXPECT_EQ(g.GetStorageSize(), 5);
  EXPECT_NE(g.GetElem(0), nullptr);
  EXPECT_NE(g.GetElem(1), nullptr);
  for (std::int64_t i = 2; i < 5; ++i) EXPECT_EQ(g.GetElem(i), nullptr);
  EXPECT_THROW(g.CopyElem(2, Elem3D()), NilObjectException);
}

TEST(GroupElem3D, AppendingAListSharesItsElements) {
  auto scene = std::make_unique<GroupElem3D>();
  scene->SetElemSize(2);
  scene->SetVisibleSize(1);

  GroupElem3D merged;
  // Appending a list shares its element pointers: the count grows by 3 and the visible count by 2,
  // but merged's capacity stays 0 because it created nothing itself.
  merged.Append(*scene);
  EXPECT_EQ(merged.GetSize(), 3);
  EXPECT_EQ(merged.GetVisibleSize(), 2);
  EXPECT_EQ(merged.GetCapacity(), 0);
  EXPECT_EQ(Elements(merged), Elements(*scene));
  // Because the pointers are shared, an edit through merged shows in scene.
  merged.GetElem(2)->Position().Y(-4);
  EXPECT_EQ(scene->GetElem(2)->Position().Y(), -4.0);

  merged.Append(*scene);
  EXPECT_EQ(merged.GetSize(), 6);
  EXPECT_EQ(merged.GetVisibleSize(), 4);
  EXPECT_EQ(merged.GetElem(5), scene->GetElem(2));

  // The shared elements outlive the list they were made in.
  scene.reset();
  EXPECT_EQ(merged.GetElem(5)->Position().Y(), -4.0);

  GroupElem3D empty;
  merged.Append(empty);
  EXPECT_EQ(merged.GetSize(), 6);
}

TEST(GroupElem3D, AppendingAnElementAppendsACopy) {
  GroupElem3D g;
  g.SetElemSize(3);
  // Growing to index 3 and then shrinking to 0 leaves 4 stored slots with a count of 1.
  g.SetElemSize(0);  // storage of 4 slots, count 1
  Elem3D e;
  e.Position(Vector(1, 1, 1));
  // Append stores a copy of e: the count and storage become 2 while the capacity stays 4, and a
  // later change to e does not reach the stored element.
  g.Append(e);
  EXPECT_EQ(g.GetSize(), 2);
  EXPECT_EQ(g.GetStorageSize(), 2);
  EXPECT_EQ(g.GetCapacity(), 4);
  e.Position().X(5);
  EXPECT_TRUE(g.GetElem(1)->Position().Compare(Vector(1, 1, 1)));
  EXPECT_NE(g.GetElem(1), &e);
}

TEST(GroupElem3D, CompareGoesByCountAndElementsNotVisibleCounts) {
  GroupElem3D a, b;
  a.SetElemSize(2);
  b.SetElemSize(2);
  b.SetVisibleSize(1);
  EXPECT_TRUE(a.Compare(b));
  // Compare ignores the lists' visible counts but checks each element's own visibility and the
  // count.
  b.GetElem(1)->SetVisibility(0);
  EXPECT_FALSE(a.Compare(b));
  b.GetElem(1)->SetVisibility(1);
  b.SetElemSize(1);
  EXPECT_FALSE(a.Compare(b));
}

// --- the sizing worker --------------------------------------------------------

TEST(SetElemSizeThread, SizesTheStorageAndStopsAfterTheSlotItIsOn) {
  // One worker fills all 2501 slots, with m_iSize and m_iSize_max both 2501; a run of size 0
  // leaves the storage empty.
  FakeClock clock;
  scenetest::SizingRun full(2501);
  full.worker.Event_Run();
  EXPECT_EQ(full.worker.m_iSize, 2501);
  EXPECT_EQ(full.worker.m_iSize_max, 2501);
  EXPECT_NE(full.storage.elems[2500], nullptr);

  scenetest::SizingRun none(0);
  none.worker.Event_Run();
  EXPECT_EQ(none.worker.m_iSize, 0);
  EXPECT_TRUE(none.storage.elems.empty());

  scenetest::SizingRun run(6);
  // A cancel made before the run stops the worker after its first slot: slot 0 is filled, slot 1
  // stays null, Finished stays false and the sheet is finished.
  run.sheet.Cancel();
  run.worker.Event_Run();
  EXPECT_FALSE(run.worker.Finished);
  EXPECT_TRUE(run.sheet.IsFinished());
  EXPECT_EQ(run.worker.m_iSize, 6);
  ASSERT_EQ(run.storage.elems.size(), 6u);
  EXPECT_NE(run.storage.elems[0], nullptr);
  EXPECT_EQ(run.storage.elems[1], nullptr);
}

TEST(SetElemSizeByThread, RunsBehindItsSheetAndAnswersTheSheetsCancel) {
  scenetest::RecordingPresenter presenter;
  scenetest::ShownSheetClock clock(presenter);

  GroupElem3D g;
  // Index -1 returns false without creating anything.
  EXPECT_FALSE(g.SetElemSizeByThread(nullptr, -1));
  EXPECT_EQ(g.GetSize(), 0);
  EXPECT_EQ(g.GetStorageSize(), 0);

  // Without a cancel the call returns false and creates all 2501 elements; by now two "Set Element
  // Size" sheets are recorded.
  EXPECT_FALSE(g.SetElemSizeByThread(nullptr, 2500));
  EXPECT_EQ(g.GetSize(), 2501);
  EXPECT_EQ(g.GetCapacity(), 2501);
  EXPECT_NE(g.GetElem(2500), nullptr);
  EXPECT_EQ(presenter.Titles(), (std::vector<std::string>{"Set Element Size", "Set Element Size"}));

  // Cancel pressed once the worker has finished, before the sheet closed:
  // cancelled, with every element in place.
  presenter.cancelTitle = "Set Element Size";
  // A late cancel still returns true, even though every element up to 3000 is in place.
  presenter.cancelLate = true;
  EXPECT_TRUE(g.SetElemSizeByThread(nullptr, 3000));
  EXPECT_EQ(g.GetSize(), 3001);
  EXPECT_NE(g.GetElem(3000), nullptr);

  // Cancel pressed at once: the worker stops after its first slot.
  presenter.cancelLate = false;
  // An early cancel returns true with the count and capacity set to 4001, but the last slot is
  // still null.
  EXPECT_TRUE(g.SetElemSizeByThread(nullptr, 4000));
  EXPECT_EQ(g.GetSize(), 4001);
  EXPECT_EQ(g.GetCapacity(), 4001);
  EXPECT_EQ(g.GetElem(4000), nullptr);
}

}  // namespace
