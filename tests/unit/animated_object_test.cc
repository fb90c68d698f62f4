// The line rules of animated objects: every key in the sections where it
// counts, default and given directions, the door variables as whole words.

#include "mirror/animated_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace b3d {
namespace {

struct Mirrored {
  std::string text;                // the lines, each ended by LF
  std::vector<std::string> warned;  // the keys named, in order
  std::vector<std::string> names;   // the object files named
};

void PutAdded(uint8_t added, std::string& out) {
  for (AddedDirection which : {kAddTranslateX, kAddRotateY, kAddRotateZ}) {
    if (added & which) out += std::string(AddedDirectionLine(which)) + "\n";
  }
}

// The lines of `text` (LF between them) through the rules, as the run
// writes them: the added lines before the line that begins a section, and
// at the end.
Mirrored MirrorAnimated(const std::string& text) {
  auto line = std::make_unique<LineBuffer>();
  auto scratch = std::make_unique<uint8_t[]>(LineBuffer::kCapacity + LineBuffer::kGrowth + 96);
  AnimatedObject object;
  object.Begin();
  Mirrored out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    line->Clear();
    line->AppendBytes(reinterpret_cast<const uint8_t*>(text.data() + at), static_cast<int>(end - at));
    AnimatedLine result = object.Mirror(*line, 0, scratch.get());
    PutAdded(result.added_before, out.text);
    std::string mirrored(reinterpret_cast<const char*>(line->Bytes()), static_cast<size_t>(line->Length()));
    out.text += mirrored + "\n";
    if (result.not_mirrored) out.warned.push_back(mirrored.substr(static_cast<size_t>(result.key), static_cast<size_t>(result.key_length)));
    if (result.names_from >= 0) {
      ObjectNames names(line->Bytes(), result.names_from, result.names_to);
      int offset, length;
      while (names.Next(offset, length)) out.names.push_back(mirrored.substr(static_cast<size_t>(offset), static_cast<size_t>(length)));
    }
    at = end + 1;
  }
  PutAdded(object.Finish(), out.text);
  return out;
}

struct LineCase {
  const char* section;  // the section the line stands in, "" for none
  const char* line;
  const char* mirrored;
};

// Each line alone in its section, with a direction line where a function
// needs one, so that nothing is added.
TEST(AnimatedObject, EachKeyInEachSection) {
  const LineCase cases[] = {
      // Position, in every section.
      {"[Object]", "Position = 1.5, 2, 3", "Position = -1.5, 2, 3"},
      {"[Object]", "Position = -1.5, 2, 3", "Position = 1.5, 2, 3"},
      {"[Object]", "Position = +1.5,2,3", "Position = -1.5,2,3"},
      {"[Object]", "position=0,0,0", "position=-0,0,0"},
      {"[Object]", "  POSITION  =  2 , 0 , 0 ; left of the track", "  POSITION  =  -2 , 0 , 0 ; left of the track"},
      {"[Object]", "Position = , 1, 2", "Position = , 1, 2"},
      {"[Include]", "Position = 1, 0, 5", "Position = -1, 0, 5"},
      {"[Sound]", "Position = 1.2, 0.5, 3", "Position = -1.2, 0.5, 3"},
      {"[StateChangeSound]", "Position = -0.8, 1, 0", "Position = 0.8, 1, 0"},
      {"", "Position = 1, 2, 3", "Position = 1, 2, 3"},
      {"[Other]", "Position = 1, 2, 3", "Position = 1, 2, 3"},
      // Translate directions: X negated.
      {"[Object]", "TranslateXDirection = 1, 0, 0", "TranslateXDirection = -1, 0, 0"},
      {"[Object]", "TranslateYDirection = 0.5, 1, 0", "TranslateYDirection = -0.5, 1, 0"},
      {"[Object]", "translatezdirection = -0.1,0,1", "translatezdirection = 0.1,0,1"},
      // Rotate axes: Y and Z negated.
      {"[Object]", "RotateXDirection = 1, 0.2, -0.3", "RotateXDirection = 1, -0.2, 0.3"},
      {"[Object]", "RotateYDirection = 0, 1, 0", "RotateYDirection = 0, -1, -0"},
      {"[Object]", "ROTATEZDIRECTION=0,0,1", "ROTATEZDIRECTION=0,-0,-1"},
      // Directions count in [Object] only.
      {"[Sound]", "TranslateXDirection = 1, 0, 0", "TranslateXDirection = 1, 0, 0"},
      // Everything else stays.
      {"[Object]", "States = door.b3d, door_open.csv", "States = door.b3d, door_open.csv"},
      {"[Object]", "StateFunction = leftDoors", "StateFunction = rightDoors"},
      {"[Object]", "TextureShiftXFunction = time * 0.1", "TextureShiftXFunction = time * 0.1"},
      {"[Object]", "RefreshRate = 0.1", "RefreshRate = 0.1"},
      {"[Object]", "TranslateYFunction = rightDoors * 0.1", "TranslateYFunction = leftDoors * 0.1"},
      {"[Object]", "RotateXFunction = sin[time]", "RotateXFunction = sin[time]"},
      {"[Object]", "ScaleXFunction = 1", "ScaleXFunction = 1"},
      {"[Object]", "; Position = 1, 2, 3", "; Position = 1, 2, 3"},
      {"[Include]", "pantograph.b3d", "pantograph.b3d"},
      {"[Sound]", "FileName = door.wav", "FileName = door.wav"},
      // The door variables trade places as whole words, in formulas only.
      {"[Object]", "StateFunctionRPN = leftDoorsTarget 0.5 >", "StateFunctionRPN = rightDoorsTarget 0.5 >"},
      {"[Object]", "StateFunction = min[LEFTDOORS, 0.1]*2", "StateFunction = min[RIGHTDOORS, 0.1]*2"},
      {"[Object]", "StateFunction = LeftDoors[1] + RightDoorButton", "StateFunction = RightDoors[1] + LeftDoorButton"},
      {"[Object]", "StateFunction = lEftDoors", "StateFunction = rightDoors"},
      {"[Object]", "StateFunction = RIGHTdoors", "StateFunction = LEFTdoors"},
      {"[Object]", "StateFunction = RiGhTdoors", "StateFunction = leftdoors"},
      {"[Object]", "StateFunction = leftDoorsX + leftDoor + xleftDoors", "StateFunction = leftDoorsX + leftDoor + xleftDoors"},
      {"[Object]", "StateFunction = rightDoorButton ; leftDoors", "StateFunction = leftDoorButton ; leftDoors"},
      {"[Sound]", "VolumeFunction = leftDoors", "VolumeFunction = rightDoors"},
      {"[Object]", "States = leftDoors.b3d", "States = leftDoors.b3d"},
  };
  for (const LineCase& c : cases) {
    std::string section = c.section[0] != '\0' ? std::string(c.section) + "\n" : "";
    // A direction line for each function, so that nothing is added.
    std::string directions = std::string(c.section) == "[Object]"
                                 ? "TranslateXDirection = 0, 0, 1\nRotateYDirection = 1, 0, 0\nRotateZDirection = 1, 0, 0\n"
                                 : "";
    std::string mirrored_directions = std::string(c.section) == "[Object]"
                                 ? "TranslateXDirection = -0, 0, 1\nRotateYDirection = 1, -0, -0\nRotateZDirection = 1, -0, -0\n"
                                 : "";
    Mirrored out = MirrorAnimated(section + directions + c.line);
    EXPECT_EQ(out.text, section + mirrored_directions + c.mirrored + "\n") << c.section << " " << c.line;
  }
}

TEST(AnimatedObject, DefaultDirectionsAreAddedAtTheSectionsEnd) {
  struct Case {
    const char* source;
    const char* mirrored;
  };
  const Case cases[] = {
      // A TranslateX function without a direction: added before the next section.
      {"[Object]\nStates = a.b3d\nTranslateXFunction = leftDoors * 0.5\n\n[Object]\nStates = b.b3d\n",
       "[Object]\nStates = a.b3d\nTranslateXFunction = rightDoors * 0.5\n\nTranslateXDirection = -1, 0, 0\n"
       "[Object]\nStates = b.b3d\n"},
      // RPN and Script functions count as well; at the end of the file, in the order X, Y, Z.
      {"[object]\nRotateZFunctionRPN = time\nRotateYScript = wiper.cs\nTranslateXScript = a.cs\n",
       "[object]\nRotateZFunctionRPN = time\nRotateYScript = wiper.cs\nTranslateXScript = a.cs\n"
       "TranslateXDirection = -1, 0, 0\nRotateYDirection = 0, -1, 0\nRotateZDirection = 0, 0, -1\n"},
      // A direction anywhere in the section, after the function too, is mirrored instead.
      {"[Object]\nRotateYFunction = time\nRotateYDirection = 0, 1, 0\n",
       "[Object]\nRotateYFunction = time\nRotateYDirection = 0, -1, -0\n"},
      {"[Object]\nTranslateXDirection = 0, 0, 1\nTranslateXFunction = 1\n",
       "[Object]\nTranslateXDirection = -0, 0, 1\nTranslateXFunction = 1\n"},
      // The other functions need nothing: their defaults mirror onto themselves.
      {"[Object]\nTranslateYFunction = 1\nTranslateZFunction = 1\nRotateXFunction = 1\n",
       "[Object]\nTranslateYFunction = 1\nTranslateZFunction = 1\nRotateXFunction = 1\n"},
      // Outside [Object], nothing is added.
      {"[Sound]\nTranslateXFunction = 1\n[Include]\nRotateYFunction = 1\n",
       "[Sound]\nTranslateXFunction = 1\n[Include]\nRotateYFunction = 1\n"},
      // A direction in one section does not count for the next.
      {"[Object]\nRotateZDirection = 0,0,1\n[Object]\nRotateZFunction = 1\n",
       "[Object]\nRotateZDirection = 0,-0,-1\n[Object]\nRotateZFunction = 1\nRotateZDirection = 0, 0, -1\n"},
      // A comment with the key's name is no key.
      {"[Object]\n; TranslateXFunction = 1\n", "[Object]\n; TranslateXFunction = 1\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(MirrorAnimated(c.source).text, c.mirrored) << c.source;
}

TEST(AnimatedObject, ScriptsAndBillboardsAreNamedOnceEach) {
  Mirrored out = MirrorAnimated(
      "[Object]\nTranslateXScript = a.cs\nRotateYFunction = billboardY * 2\ntranslatexscript = b.cs\n"
      "[Object]\nRotateZFunction = BillboardX\nStateFunction = billboardXY\nRotateYFunction = billboardy\n");
  EXPECT_EQ(out.warned, (std::vector<std::string>{"TranslateXScript", "RotateYFunction", "RotateZFunction"}));
}

TEST(AnimatedObject, NamesTheObjectsOfStatesAndIncludeLines) {
  Mirrored out = MirrorAnimated(
      "[Include]\n  signal.b3d ; the mast\nPosition = 1,0,0\n\n"
      "[Object]\nStates = door_closed.b3d, , door open.csv ;states\n"
      "[Sound]\nFileName = door.wav\n");
  EXPECT_EQ(out.names, (std::vector<std::string>{"signal.b3d", "door_closed.b3d", "door open.csv"}));
}

TEST(AnimatedObject, ObjectAndIncludeSectionsShowAnAnimatedFile) {
  auto begins = [](const std::string& line) {
    return BeginsObjectSection(reinterpret_cast<const uint8_t*>(line.data()), static_cast<int>(line.size()), 0);
  };
  EXPECT_TRUE(begins("[Object]"));
  EXPECT_TRUE(begins("  [ include ] ; parts"));
  EXPECT_TRUE(begins("[OBJECT"));
  EXPECT_FALSE(begins("[MeshBuilder]"));
  EXPECT_FALSE(begins("[Sound]"));
  EXPECT_FALSE(begins("; [Object]"));
  EXPECT_FALSE(begins("Object"));
}

}  // namespace
}  // namespace b3d
