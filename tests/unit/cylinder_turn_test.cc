// Odd-sided cylinders: the turn that makes them their mirror image, the
// line that says it, and when a mesh builder can have it.

#include "mirror/cylinder_turn.h"

#include <gtest/gtest.h>

#include <string>

#include "../mesh_builder.h"

namespace b3d {
namespace {

using testing::IsMirroredMesh;
using testing::Spelling;

// Points into the string's own bytes, so the string must outlive the call that reads them. A
// temporary passed here lives until the end of the full expression.
const uint8_t* U8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
int Length(const std::string& s) { return static_cast<int>(s.size()); }

std::string Turn(int sides, bool csv) {
  // PutTurn returns how many bytes it wrote, and the string is built from that count, so the
  // buffer needs no closing zero.
  uint8_t out[kLongestTurn];
  return std::string(reinterpret_cast<char*>(out), static_cast<size_t>(PutTurn(sides, csv, out)));
}

TEST(CylinderTurn, TheAngleHasAtMostSixDecimalsAndNoTrailingZeros) {
  // The angle is 180/n degrees: 180/5 is 36 and stands without a point, while 180/7 =
  // 25.7142857... is rounded to 25.714286.
  EXPECT_EQ(Turn(5, false), "Rotate 0,1,0,36");
  EXPECT_EQ(Turn(7, false), "Rotate 0,1,0,25.714286");
  EXPECT_EQ(Turn(9, false), "Rotate 0,1,0,20");
  EXPECT_EQ(Turn(15, true), "Rotate,0,1,0,12");
  EXPECT_EQ(Turn(25, true), "Rotate,0,1,0,7.2");
  EXPECT_EQ(Turn(3, false), "Rotate 0,1,0,60");
  EXPECT_EQ(Turn(11, false), "Rotate 0,1,0,16.363636");
  EXPECT_EQ(Turn(1, false), "Rotate 0,1,0,180");
  EXPECT_LE(Length(Turn(999999999, true)), kLongestTurn);
}

TEST(CylinderTurn, TheSideCountIsTheFirstArgumentAsAWholeNumber) {
  struct Case {
    std::string arguments;
    int sides;
  };
  // A fraction of zero still counts as whole, so "5.0" gives 5, but "5.5" gives 0, as do empty,
  // non-numeric and negative arguments.
  const Case cases[] = {{"5,0.04,0.04,2", 5}, {" 25 , 0.425,0.425,0.1", 25}, {"8,1,1,1", 8},
                        {"5.0,1,1,1", 5},     {"5.5,1,1,1", 0},            {"", 0},
                        {"x,1,1,1", 0},       {"-5,1,1,1", 0},             {"+7", 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(CylinderSides(U8(c.arguments), 0, Length(c.arguments)), c.sides) << c.arguments;
  }
}

TEST(CylinderTurn, FacesAndCoordinatesThatNameATurnedCorner) {
  struct Case {
    std::string list;
    bool names;
  };
  // The turned cylinder's corners are vertices 0 to 9.
  const Case faces[] = {{"10,11,12", false}, {"10, 11, 9", true}, {",11,12", true},
                        {"10,11,12,", false}, {"10,11,12, ", false}, {"a,b,12", false},
                        {"12 , 0", true}};
  // With the limit 10, an empty entry before a comma counts as naming a low vertex, but an empty
  // one at the end of the list does not, nor does a word such as "a".
  for (const Case& c : faces) EXPECT_EQ(NamesVertexBelow(U8(c.list), 0, Length(c.list), 10), c.names) << c.list;
  EXPECT_TRUE(FirstNamesVertexBelow(U8(std::string("3, 0.5, 1")), 0, 9, 10));
  // The later 0.5 and 1 lie below 10 too, but only the first argument is a vertex index.
  EXPECT_FALSE(FirstNamesVertexBelow(U8(std::string("10, 0.5, 1")), 0, 10, 10));
}

TEST(CylinderTurn, OnlyTheFirstGeometryOfItsMeshBuilderIsTurned) {
  using Verdict = CylinderTurns::Verdict;
  CylinderTurns turns;
  turns.Begin();
  EXPECT_EQ(turns.Cylinder(5), Verdict::kTurned);
  // A cylinder has two corners per side, so 5 sides give 10. The refused second cylinder leaves
  // that count alone.
  EXPECT_EQ(turns.TurnedCorners(), 10);
  EXPECT_EQ(turns.Cylinder(7), Verdict::kNotExact);
  EXPECT_EQ(turns.TurnedCorners(), 10);
  turns.NewMeshBuilder();
  EXPECT_EQ(turns.TurnedCorners(), 0);
  EXPECT_EQ(turns.Cylinder(8), Verdict::kKept);
  // The even cylinder before it was kept unturned, yet it still took the first place in the mesh
  // builder.
  EXPECT_EQ(turns.Cylinder(3), Verdict::kNotExact);
  turns.NewMeshBuilder();
  turns.AddVertices();
  EXPECT_EQ(turns.Cylinder(25), Verdict::kNotExact);
  turns.NewMeshBuilder();
  // 0 is what CylinderSides gives for an unreadable count; such a cylinder is kept, not refused.
  EXPECT_EQ(turns.Cylinder(0), Verdict::kKept);
}

// What the rule stands on, built as the simulator builds it: an odd
// cylinder turned by 180/n degrees is its mirror image, not the cylinder
// itself; an even one is both.
TEST(CylinderTurn, TheTurnedCylinderIsTheMirrorImage) {
  for (int sides : {3, 5, 7, 8, 25}) {
    for (bool csv : {false, true}) {
      Spelling spelling = csv ? Spelling::kCsv : Spelling::kB3d;
      std::string head = csv ? "CreateMeshBuilder\nCylinder," : "[MeshBuilder]\nCylinder ";
      std::string cylinder = head + std::to_string(sides) + ",0.425,0.3,0.1\n";
      bool odd = sides % 2 == 1;
      EXPECT_EQ(IsMirroredMesh(cylinder, cylinder, spelling), !odd) << sides;
      if (!odd) continue;
      std::string turned = cylinder + Turn(sides, csv) + "\n";
      EXPECT_TRUE(IsMirroredMesh(cylinder, turned, spelling)) << sides;
      // Either way round.
      std::string back = turned;
      // Puts the minus sign before the angle, the text after the last comma: "0,1,0,36" becomes
      // "0,1,0,-36". The two turns lie 72 degrees apart, one whole side of five, so they give the
      // same shape.
      back.insert(back.rfind(',') + 1, "-");
      EXPECT_TRUE(IsMirroredMesh(cylinder, back, spelling)) << back;
    }
  }
}

}  // namespace
}  // namespace b3d
