// modelgen <data folder>: writes the demo game's models below graphics/models/ in the text
// model format, and the characters' cycle files below models/<character>/. The hero and the
// two creature kinds are skinned meshes on a small skeleton with the cycles idle, walk,
// attack, hit, die and dodge laid one after another on the time line (frames in kCycles); the props
// are a chest with an opening lid, a door, a torch with its light and its bracket, a house, a
// sword, a well, a barrel, a bucket and the stairs down to the cellar. Everything is computed from the tables below with
// fixed formatting, so every run writes the same bytes.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kTicksPerFrame = 160;

// The cycles of the characters: name, first and last frame.
struct Cycle {
  const char* name;
  int first, last;
};
constexpr Cycle kCycles[] = {{"idle", 0, 30},   {"walk", 31, 60},  {"attack", 61, 90},
                             {"hit", 91, 105}, {"die", 106, 135}, {"dodge", 136, 150}};
constexpr int kLastFrame = 150;

std::string F(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.4f", std::fabs(v) < 0.00005 ? 0.0 : v);
  return buffer;
}
std::string V(double x, double y, double z) { return F(x) + " " + F(y) + " " + F(z); }

struct Vec {
  double x, y, z;
};

// A box from its centre and half sizes, one material id, weighted to up to two bones.
struct Box {
  Vec centre, half;
  int material;
  int bone = -1, parentBone = -1;
};

struct Text {
  std::string s;
  Text& operator<<(const std::string& t) {
    s += t;
    return *this;
  }
};

void NodeTM(Text& t, const char* block, Vec p) {
  t << "  *" << block << " {\n    *TM_ROW0 1.0000 0.0000 0.0000\n    *TM_ROW1 0.0000 1.0000 0.0000\n"
    << "    *TM_ROW2 0.0000 0.0000 1.0000\n    *TM_ROW3 " << V(p.x, p.y, p.z) << "\n    *TM_POS " << V(p.x, p.y, p.z)
    << "\n    *TM_ROTAXIS 0.0000 0.0000 1.0000\n    *TM_ROTANGLE 0.0000\n    *TM_SCALE 1.0000 1.0000 1.0000\n  }\n";
}

void Header(Text& t, int lastFrame) {
  t << "*3DSMAX_RTXEXPORT 211\n*SCENE {\n  *SCENE_FIRSTFRAME 0\n  *SCENE_LASTFRAME " << std::to_string(lastFrame)
    << "\n  *SCENE_FRAMESPEED 30\n  *SCENE_TICKSPERFRAME 160\n  *SCENE_AMBIENT_STATIC 0.3000 0.3000 0.3000\n}\n";
}

// The material list: one material per texture name, diffuse maps on channel 1. The maps
// name their images beside the model file (tools/imagegen draws them).
void Materials(Text& t, const std::vector<std::string>& textures) {
  t << "*MATERIAL_LIST {\n  *MATERIAL_COUNT " << std::to_string(textures.size()) << "\n";
  for (std::size_t i = 0; i < textures.size(); ++i)
    t << "  *MATERIAL " << std::to_string(i) << " {\n    *MATERIAL_NAME \"" << textures[i]
      << "\"\n    *MATERIAL_AMBIENT 0.6000 0.6000 0.6000\n    *MATERIAL_DIFFUSE 0.8000 0.8000 0.8000\n"
      << "    *MATERIAL_SPECULAR 0.2000 0.2000 0.2000\n    *MATERIAL_SHINE 0.1000\n    *MATERIAL_SHINESTRENGTH 0.5000\n"
      << "    *MAP_DIFFUSE {\n      *MAP_CLASS \"Bitmap\"\n      *BITMAP \"" << textures[i]
      << ".dds\"\n      *MAP_CHANNEL 1\n    }\n  }\n";
  t << "}\n";
}

// A mesh of boxes: each side maps the whole texture and is a smoothing group of its own, so
// the box keeps flat faces and hard edges. A smooth mesh puts all sides into one group: the
// loader then averages the normals at each corner, and a side that faces away from every
// light still gets light along its edges (the characters, lit only along and against their
// facing). With bones (names indexed by Box::bone), each vertex is weighted 0.75 to its bone
// and 0.25 to the parent bone, or wholly to its bone when it has none.
void BoxMesh(Text& t, const char* name, const char* parent, Vec pivot, const std::vector<Box>& boxes,
             const std::vector<std::string>& bones = {}, const std::vector<Vec>& bonePositions = {},
             int materialRef = -1, bool submaterials = false, bool smooth = false) {
  static const int kCorners[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  t << "*GEOMOBJECT {\n  *NODE_NAME \"" << name << "\"\n";
  if (parent) t << "  *NODE_PARENT \"" << parent << "\"\n";
  NodeTM(t, "NODE_TM", pivot);
  t << "  *MESH {\n    *MESH_NUMVERTEX " << std::to_string(boxes.size() * 8) << "\n    *MESH_NUMFACES "
    << std::to_string(boxes.size() * 12) << "\n    *MESH_VERTEX_LIST {\n";
  for (std::size_t b = 0; b < boxes.size(); ++b)
    for (int c = 0; c < 8; ++c) {
      const Box& box = boxes[b];
      t << "      *MESH_VERTEX " << std::to_string(b * 8 + std::size_t(c)) << " "
        << V(box.centre.x + (c & 1 ? box.half.x : -box.half.x), box.centre.y + (c & 2 ? box.half.y : -box.half.y),
             box.centre.z + (c & 4 ? box.half.z : -box.half.z))
        << "\n";
    }
  t << "    }\n    *MESH_FACE_LIST {\n";
  for (std::size_t b = 0; b < boxes.size(); ++b)
    for (int side = 0; side < 6; ++side) {
      const int* q = kCorners[side];
      const std::size_t o = b * 8;
      const std::size_t f = (b * 6 + std::size_t(side)) * 2;
      const std::string id = std::to_string(submaterials ? boxes[b].material : 0);
      const std::string group = std::to_string(smooth ? 1 : side + 1);
      t << "      *MESH_FACE " << std::to_string(f) << ": A: " << std::to_string(o + std::size_t(q[0]))
        << " B: " << std::to_string(o + std::size_t(q[1])) << " C: " << std::to_string(o + std::size_t(q[2]))
        << " *MESH_SMOOTHING " << group << " *MESH_MTLID " << id << "\n";
      t << "      *MESH_FACE " << std::to_string(f + 1) << ": A: " << std::to_string(o + std::size_t(q[0]))
        << " B: " << std::to_string(o + std::size_t(q[2])) << " C: " << std::to_string(o + std::size_t(q[3]))
        << " *MESH_SMOOTHING " << group << " *MESH_MTLID " << id << "\n";
    }
  t << "    }\n    *MESH_NUMTVERTEX 4\n    *MESH_TVERTLIST {\n      *MESH_TVERT 0 0.0000 0.0000 0.0000\n"
    << "      *MESH_TVERT 1 1.0000 0.0000 0.0000\n      *MESH_TVERT 2 1.0000 1.0000 0.0000\n"
    << "      *MESH_TVERT 3 0.0000 1.0000 0.0000\n    }\n    *MESH_NUMTVFACES " << std::to_string(boxes.size() * 12)
    << "\n    *MESH_TFACELIST {\n";
  for (std::size_t f = 0; f < boxes.size() * 12; f += 2) {
    t << "      *MESH_TFACE " << std::to_string(f) << " 0 1 2\n";
    t << "      *MESH_TFACE " << std::to_string(f + 1) << " 0 2 3\n";
  }
  t << "    }\n";
  if (!bones.empty()) {
    t << "    *MESH_WEIGHTS {\n";
    NodeTM(t, "MESH_INIT_TM", {0, 0, 0});
    for (std::size_t bone = 0; bone < bones.size(); ++bone) {
      t << "      *BONE_WEIGHT {\n        *BONE_NAME \"" << bones[bone] << "\"\n";
      const Vec p = bonePositions[bone];
      NodeTM(t, "BONE_INIT_TM", {-p.x, -p.y, -p.z});
      for (std::size_t b = 0; b < boxes.size(); ++b) {
        const bool own = boxes[b].bone == int(bone);
        const bool parentOf = boxes[b].parentBone == int(bone);
        if (!own && !parentOf) continue;
        const double w = own ? (boxes[b].parentBone >= 0 ? 0.75 : 1.0) : 0.25;
        for (int c = 0; c < 8; ++c)
          t << "        *INDEX_WEIGHT " << std::to_string(b * 8 + std::size_t(c)) << " " << F(w) << "\n";
      }
      t << "      }\n";
    }
    t << "    }\n";
  }
  t << "  }\n";
  if (materialRef >= 0) t << "  *MATERIAL_REF " << std::to_string(materialRef) << "\n";
  t << "  *WIREFRAME_COLOR 0.5000 0.5000 0.5000\n}\n";
}

// Rotation samples about one axis from absolute angles per frame; each key holds the turn
// since the key before it.
void RotationTrack(Text& t, Vec axis, const std::vector<double>& angles) {
  t << "    *CONTROL_ROT_TRACK {\n";
  double previous = 0;
  for (std::size_t frame = 0; frame < angles.size(); ++frame) {
    t << "      *CONTROL_ROT_SAMPLE " << std::to_string(frame * kTicksPerFrame) << " " << V(axis.x, axis.y, axis.z)
      << " " << F(angles[frame] - previous) << "\n";
    previous = angles[frame];
  }
  t << "    }\n";
}

void PositionTrack(Text& t, Vec base, const std::vector<double>& heights) {
  t << "    *CONTROL_POS_TRACK {\n";
  for (std::size_t frame = 0; frame < heights.size(); ++frame)
    t << "      *CONTROL_POS_SAMPLE " << std::to_string(frame * kTicksPerFrame) << " "
      << V(base.x, base.y, base.z + heights[frame]) << "\n";
  t << "    }\n";
}

// One character: a body of boxes on seven bones.
struct Character {
  const char* name;
  double height;  // of the whole figure
  double girth;   // half width of the torso
  std::vector<std::string> textures;
  double attackSwing;  // radians of the right arm's attack
};

// The angle of a bone at a frame, for every cycle.
double BoneAngle(const std::string& bone, int frame, const Character& c) {
  const double pi = 3.14159265358979;
  for (const Cycle& cycle : kCycles) {
    if (frame < cycle.first || frame > cycle.last) continue;
    const double u = double(frame - cycle.first) / double(cycle.last - cycle.first);
    const std::string name = cycle.name;
    if (name == "idle") return bone == "spine" ? 0.05 * std::sin(2 * pi * u) : 0;
    if (name == "walk") {
      const double s = std::sin(2 * pi * u);
      if (bone == "leg_l" || bone == "arm_r") return 0.5 * s;
      if (bone == "leg_r" || bone == "arm_l") return -0.5 * s;
      return 0;
    }
    if (name == "attack") return bone == "arm_r" ? -c.attackSwing * std::sin(pi * u) : 0;
    if (name == "hit") return bone == "spine" ? 0.3 * std::sin(pi * u) : (bone == "head" ? 0.2 * std::sin(pi * u) : 0);
    if (name == "die") return bone == "root" ? 1.5 * std::min(1.0, 1.5 * u) : 0;
    // The dodge: a quick duck, the body bent forward and the arms pulled in.
    if (name == "dodge") {
      const double b = std::sin(pi * u);
      if (bone == "spine") return 0.5 * b;
      if (bone == "arm_l" || bone == "arm_r") return -0.6 * b;
      if (bone == "leg_l" || bone == "leg_r") return -0.3 * b;
      return 0;
    }
  }
  return 0;
}

// The whole model with all cycles, or with one cycle only, moved to start at frame 0 (the
// animation files that the game's cycle sets name).
std::string CharacterModel(const Character& c, const Cycle* only = nullptr) {
  const int firstFrame = only ? only->first : 0;
  const int lastFrame = only ? only->last - only->first : kLastFrame;
  const double h = c.height, g = c.girth;
  // Bones: name, parent, local position (the parent's origin plus this). A figure faces along
  // its +x axis, the facing that an element's angle 0 gives it in the world: its right side
  // is -y, its limbs swing about the y axis.
  struct Bone {
    const char* name;
    int parent;
    Vec local;
  };
  const std::vector<Bone> skeleton = {
      {"root", -1, {0, 0, 0.50 * h}},         {"spine", 0, {0, 0, 0.05 * h}},      {"head", 1, {0, 0, 0.35 * h}},
      {"arm_l", 1, {0, 1.2 * g, 0.30 * h}}, {"arm_r", 1, {0, -1.2 * g, 0.30 * h}}, {"leg_l", 0, {0, 0.5 * g, 0}},
      {"leg_r", 0, {0, -0.5 * g, 0}}};
  std::vector<Vec> world(skeleton.size());
  std::vector<std::string> names;
  for (std::size_t i = 0; i < skeleton.size(); ++i) {
    const Bone& b = skeleton[i];
    const Vec base = b.parent >= 0 ? world[std::size_t(b.parent)] : Vec{0, 0, 0};
    world[i] = {base.x + b.local.x, base.y + b.local.y, base.z + b.local.z};
    names.push_back(std::string(c.name) + "_" + b.name);
  }
  const Vec& W0 = world[0];
  const std::vector<Box> boxes = {
      {{0, W0.y, W0.z + 0.2 * h}, {0.6 * g, g, 0.2 * h}, 0, 1, 0},                       // torso
      {{0, world[2].y, world[2].z + 0.08 * h}, {0.6 * g, 0.6 * g, 0.08 * h}, 0, 2, 1},  // head
      {{0, world[3].y, world[3].z - 0.15 * h}, {0.2 * g, 0.2 * g, 0.15 * h}, 0, 3, 1},  // arms
      {{0, world[4].y, world[4].z - 0.15 * h}, {0.2 * g, 0.2 * g, 0.15 * h}, 0, 4, 1},
      {{0, world[5].y, world[5].z - 0.25 * h}, {0.3 * g, 0.3 * g, 0.25 * h}, 0, 5, 0},  // legs
      {{0, world[6].y, world[6].z - 0.25 * h}, {0.3 * g, 0.3 * g, 0.25 * h}, 0, 6, 0},
      {{0, W0.y, W0.z}, {0.5 * g, 0.8 * g, 0.05 * h}, 0, 0, -1},  // pelvis
  };
  Text t;
  Header(t, lastFrame);
  Materials(t, c.textures);
  for (std::size_t i = 0; i < skeleton.size(); ++i) {
    const Bone& b = skeleton[i];
    t << "*BONEOBJECT {\n  *NODE_NAME \"" << names[i] << "\"\n";
    if (b.parent >= 0) t << "  *NODE_PARENT \"" << names[std::size_t(b.parent)] << "\"\n";
    NodeTM(t, "NODE_TM", b.local);
    t << "  *TM_ANIMATION {\n";
    std::vector<double> angles;
    for (int frame = 0; frame <= lastFrame; ++frame) angles.push_back(BoneAngle(b.name, firstFrame + frame, c));
    RotationTrack(t, {0, -1, 0}, angles);
    if (b.parent < 0) {
      std::vector<double> heights;
      for (int f = 0; f <= lastFrame; ++f) {
        const int frame = firstFrame + f;
        const Cycle& walk = kCycles[1];
        const Cycle& die = kCycles[4];
        const Cycle& dodge = kCycles[5];
        double z = 0;
        if (frame >= walk.first && frame <= walk.last)
          z = 0.03 * h * std::fabs(std::sin(6.28318530718 * (frame - walk.first) / (walk.last - walk.first)));
        if (frame >= die.first && frame <= die.last)
          z = -0.4 * h * std::min(1.0, 1.5 * (frame - die.first) / (die.last - die.first));
        if (frame >= dodge.first && frame <= dodge.last)
          z = -0.15 * h * std::sin(3.14159265358979 * (frame - dodge.first) / (dodge.last - dodge.first));
        heights.push_back(z);
      }
      PositionTrack(t, b.local, heights);
    }
    t << "  }\n}\n";
  }
  BoxMesh(t, (std::string(c.name) + "_body").c_str(), nullptr, {0, 0, 0}, boxes, names, world, 0, false, true);
  BoxMesh(t, "Bounds", nullptr, {0, 0, 0}, {{{0, 0, 0.5 * h}, {1.6 * g, 1.6 * g, 0.5 * h}, 0}});
  return t.s;
}

// A prop that swings one part open over frames 0 to 30 (hinge at the pivot, about x or z).
std::string SwingingProp(const char* name, const std::string& texture, const std::vector<Box>& fixed,
                         const char* partName, Vec pivot, const std::vector<Box>& part, Vec axis, double angle) {
  Text t;
  Header(t, 30);
  Materials(t, {texture});
  const std::string hinge = std::string(partName) + "_hinge";
  if (!fixed.empty()) BoxMesh(t, name, nullptr, {0, 0, 0}, fixed, {}, {}, 0);
  // The moving part hangs from a hinge node at the pivot, which carries the animation; its
  // boxes are given relative to the pivot.
  BoxMesh(t, partName, hinge.c_str(), {0, 0, 0}, part, {}, {}, 0);
  std::vector<double> angles;
  for (int frame = 0; frame <= 30; ++frame) angles.push_back(angle * frame / 30.0);
  Text animation;
  animation << "*HELPEROBJECT {\n  *NODE_NAME \"" << hinge << "\"\n";
  if (!fixed.empty()) animation << "  *NODE_PARENT \"" << name << "\"\n";
  NodeTM(animation, "NODE_TM", pivot);
  animation << "  *TM_ANIMATION {\n";
  RotationTrack(animation, axis, angles);
  animation << "  }\n}\n";
  return t.s + animation.s;
}

void Write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "modelgen: cannot write %s\n", path.string().c_str());
    std::exit(1);
  }
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: modelgen <data folder>\n");
    return 2;
  }
  const std::filesystem::path models = std::filesystem::path(argv[1]) / "graphics" / "models";
  const Character characters[] = {
      {"hero", 1.8, 0.22, {"hero_skin"}, 1.8},
      {"skeleton", 1.7, 0.18, {"skeleton_bone"}, 1.4},
      {"imp", 1.1, 0.20, {"imp_skin"}, 1.0},
  };
  for (const Character& c : characters) Write(models / (std::string(c.name) + ".rtx"), CharacterModel(c));
  // The cycle files that cfg\anicycles.cfg names, below models/<character>/: the hero's idle,
  // walk, swing, dodge and fall; every cycle of the two creature kinds.
  const struct {
    const Character& character;
    std::vector<std::pair<const Cycle*, const char*>> files;
  } cycleFiles[] = {
      {characters[0],
       {{&kCycles[0], "idle"}, {&kCycles[1], "walk"}, {&kCycles[2], "swing"}, {&kCycles[5], "dodge"}, {&kCycles[4], "die"}}},
      {characters[1],
       {{&kCycles[0], "idle"}, {&kCycles[1], "walk"}, {&kCycles[2], "attack"}, {&kCycles[3], "hit"}, {&kCycles[4], "die"}}},
      {characters[2],
       {{&kCycles[0], "idle"}, {&kCycles[1], "walk"}, {&kCycles[2], "attack"}, {&kCycles[3], "hit"}, {&kCycles[4], "die"}}},
  };
  for (const auto& set : cycleFiles) {
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "models" / set.character.name;
    for (const auto& [cycle, file] : set.files)
      Write(folder / (std::string(file) + ".x"), CharacterModel(set.character, cycle));
  }

  Write(models / "chest.rtx",
        SwingingProp("chest", "chest_wood", {{{0, 0, 0.25}, {0.5, 0.3, 0.25}, 0}}, "chest_lid", {0, 0.3, 0.5},
                     {{{0, -0.3, 0.05}, {0.5, 0.3, 0.05}, 0}}, {1, 0, 0}, 1.2));
  Write(models / "door.rtx", SwingingProp("door_frame", "door_wood", {{{-0.55, 0, 1.1}, {0.05, 0.1, 1.1}, 0}},
                                          "door", {-0.5, 0, 0}, {{{0.5, 0, 1.0}, {0.5, 0.05, 1.0}, 0}}, {0, 0, 1}, 1.5));
  {
    Text t;
    Header(t, 30);
    Materials(t, {"torch_wood"});
    BoxMesh(t, "torch", nullptr, {0, 0, 0}, {{{0, 0, 0.3}, {0.04, 0.04, 0.3}, 0}, {{0, 0, 0.65}, {0.08, 0.08, 0.05}, 0}}, {},
            {}, 0);
    t << "*LIGHTOBJECT {\n  *NODE_NAME \"torch_light\"\n  *NODE_PARENT \"torch\"\n";
    NodeTM(t, "NODE_TM", {0, 0, 0.75});
    t << "  *LIGHT_TYPE Omni\n  *LIGHT_USELIGHT 1\n  *LIGHT_SETTINGS {\n    *LIGHT_COLOR 1.0000 0.6000 0.2000\n"
      << "    *LIGHT_INTENS 1.2000\n    *LIGHT_ASPECT 1.0000\n    *LIGHT_USEATTN 1\n    *LIGHT_ATTNSTART 0.0000\n"
      << "    *LIGHT_ATTNEND 8.0000\n  }\n}\n";
    Write(models / "torch.rtx", t.s);
  }
  {
    Text t;
    Header(t, 0);
    Materials(t, {"house_wall"});
    BoxMesh(t, "house", nullptr, {0, 0, 0},
            {{{0, 0, 1.5}, {3, 2.5, 1.5}, 0}, {{0, 0, 3.4}, {3.3, 2.8, 0.4}, 0}, {{0, -2.55, 0.9}, {0.6, 0.05, 0.9}, 0}},
            {}, {}, 0);
    Write(models / "house.rtx", t.s);
  }
  // The simple props of the demo levels: boxes of one material each.
  const struct {
    const char* name;
    const char* texture;
    std::vector<Box> boxes;
  } props[] = {
      {"well", "well_stone",
       {{{0, -0.55, 0.4}, {0.6, 0.05, 0.4}, 0}, {{0, 0.55, 0.4}, {0.6, 0.05, 0.4}, 0},
        {{-0.55, 0, 0.4}, {0.05, 0.5, 0.4}, 0}, {{0.55, 0, 0.4}, {0.05, 0.5, 0.4}, 0},
        {{0, 0, 1.6}, {0.7, 0.7, 0.05}, 0}}},
      {"barrel", "barrel_wood", {{{0, 0, 0.45}, {0.3, 0.3, 0.45}, 0}}},
      {"bucket", "bucket_wood", {{{0, 0, 0.15}, {0.15, 0.15, 0.15}, 0}}},
      {"torch_back", "torch_wood", {{{0, 0.05, 0.5}, {0.08, 0.02, 0.12}, 0}}},
      // The stairs down to the cellar: a stone-walled opening, open towards +y, whose four
      // steps lead down from its rim towards the back wall. The level's floor has no hole, so
      // the steps stand on it, each lower than the one before.
      {"stairs", "stairs_stone",
       {{{-0.6, -0.05, 0.225}, {0.08, 0.55, 0.225}, 0}, {{0.6, -0.05, 0.225}, {0.08, 0.55, 0.225}, 0},
        {{0, -0.6, 0.225}, {0.68, 0.08, 0.225}, 0}, {{0, 0.375, 0.18}, {0.52, 0.125, 0.18}, 0},
        {{0, 0.125, 0.13}, {0.52, 0.125, 0.13}, 0}, {{0, -0.125, 0.08}, {0.52, 0.125, 0.08}, 0},
        {{0, -0.375, 0.03}, {0.52, 0.125, 0.03}, 0}}},
  };
  for (const auto& prop : props) {
    Text t;
    Header(t, 0);
    Materials(t, {prop.texture});
    BoxMesh(t, prop.name, nullptr, {0, 0, 0}, prop.boxes, {}, {}, 0);
    Write(models / (std::string(prop.name) + ".rtx"), t.s);
  }
  {
    Text t;
    Header(t, 0);
    Materials(t, {"sword_steel"});
    BoxMesh(t, "sword", nullptr, {0, 0, 0},
            {{{0, 0, 0.55}, {0.03, 0.008, 0.45}, 0}, {{0, 0, 0.09}, {0.12, 0.02, 0.02}, 0}, {{0, 0, 0.0}, {0.02, 0.02, 0.08}, 0}},
            {}, {}, 0);
    Write(models / "sword.rtx", t.s);
  }
  // The stage of the character sheet's hero preview, in world units (centimetres): a block
  // of flat stones the hero stands on, a camera that looks at the hero from the front (the
  // models face along x) and a little above, and a light from the front left.
  {
    Text t;
    Header(t, 0);
    Materials(t, {"hero_stage"});
    BoxMesh(t, "stage", nullptr, {0, 0, 0}, {{{0, 0, -6}, {70, 70, 6}, 0}, {{0, 0, -16}, {85, 85, 4}, 0}}, {}, {}, 0);
    t << "*TARGETOBJECT {\n  *NODE_NAME \"preview_camera.Target\"\n";
    NodeTM(t, "NODE_TM", {0, 0, 88});
    t << "}\n*CAMERAOBJECT {\n  *NODE_NAME \"preview_camera\"\n"
      << "  *NODE_TM {\n    *TM_ROW0 0.0000 1.0000 0.0000\n    *TM_ROW1 -1.0000 0.0000 0.0000\n"
      << "    *TM_ROW2 0.0000 0.0000 1.0000\n    *TM_ROW3 420.0000 0.0000 130.0000\n    *TM_POS 420.0000 0.0000 130.0000\n"
      << "    *TM_ROTAXIS 0.0000 0.0000 1.0000\n    *TM_ROTANGLE 1.5708\n    *TM_SCALE 1.0000 1.0000 1.0000\n  }\n"
      << "  *TARGET_NODE \"preview_camera.Target\"\n  *CAMERA_SETTINGS {\n    *CAMERA_FOV 0.6500\n  }\n}\n";
    t << "*LIGHTOBJECT {\n  *NODE_NAME \"preview_light\"\n";
    NodeTM(t, "NODE_TM", {300, 200, 320});
    t << "  *LIGHT_TYPE Omni\n  *LIGHT_USELIGHT 1\n  *LIGHT_SETTINGS {\n    *LIGHT_COLOR 1.0000 0.9500 0.8500\n"
      << "    *LIGHT_INTENS 1.3000\n    *LIGHT_ASPECT 1.0000\n    *LIGHT_USEATTN 0\n    *LIGHT_ATTNSTART 0.0000\n"
      << "    *LIGHT_ATTNEND 5000.0000\n  }\n}\n";
    Write(models.parent_path() / "objects" / "other" / "hero_scene.3sc", t.s);
  }
  // The lever in the village and the interactive scene it opens: a map table with the lever
  // on its edge, the lever's handle swinging down about its hinge over frames 0 to 30, and a
  // camera above the table that the scene's script (lever_scene.c beside it) moves closer.
  Write(models / "lever.rtx",
        SwingingProp("lever_base", "lever_wood", {{{0, 0, 0.15}, {0.25, 0.2, 0.15}, 0}}, "lever_handle",
                     {0, 0, 0.3}, {{{0, 0, 0.35}, {0.04, 0.04, 0.35}, 0}}, {1, 0, 0}, 1.2));
  {
    Text t;
    Header(t, 30);
    Materials(t, {"lever_wood"});
    BoxMesh(t, "map_table", nullptr, {0, 0, 0}, {{{0, 0, -10}, {120, 80, 10}, 0}, {{0, 0, -60}, {10, 10, 50}, 0}}, {}, {},
            0);
    BoxMesh(t, "lever_handle", "lever_hinge", {0, 0, 0}, {{{0, 0, 30}, {4, 4, 30}, 0}}, {}, {}, 0);
    std::vector<double> angles;
    for (int frame = 0; frame <= 30; ++frame) angles.push_back(1.2 * frame / 30.0);
    t << "*HELPEROBJECT {\n  *NODE_NAME \"lever_hinge\"\n";
    NodeTM(t, "NODE_TM", {100, 0, 0});
    t << "  *TM_ANIMATION {\n";
    RotationTrack(t, {1, 0, 0}, angles);
    t << "  }\n}\n";
    t << "*TARGETOBJECT {\n  *NODE_NAME \"lever_camera.Target\"\n";
    NodeTM(t, "NODE_TM", {0, 0, 0});
    t << "}\n*CAMERAOBJECT {\n  *NODE_NAME \"lever_camera\"\n"
      << "  *NODE_TM {\n    *TM_ROW0 0.0000 1.0000 0.0000\n    *TM_ROW1 -1.0000 0.0000 0.0000\n"
      << "    *TM_ROW2 0.0000 0.0000 1.0000\n    *TM_ROW3 0.0000 -400.0000 300.0000\n"
      << "    *TM_POS 0.0000 -400.0000 300.0000\n    *TM_ROTAXIS 0.0000 0.0000 1.0000\n    *TM_ROTANGLE 1.5708\n"
      << "    *TM_SCALE 1.0000 1.0000 1.0000\n  }\n  *TARGET_NODE \"lever_camera.Target\"\n"
      << "  *CAMERA_SETTINGS {\n    *CAMERA_FOV 0.7854\n  }\n}\n";
    // The scene's script, named in the scene's header, lies beside the scene file.
    std::string text = t.s;
    const std::string head = "  *SCENE_FIRSTFRAME 0\n";
    text.insert(text.find(head) + head.size(), "  *SCENE_SCRIPTFILE \"lever_scene.c\"\n");
    Write(models.parent_path() / "scenes" / "lever_scene.3sc", text);
  }
  // The motion track of the heal sparkles (cfg/effects.cfg): a helper node circling the
  // creature's centre once and a half, 12 units out, over the sparkles' 1.2 s (36 frames).
  {
    Text t;
    Header(t, 36);
    t << "*HELPEROBJECT {\n  *NODE_NAME \"heal_spiral\"\n";
    NodeTM(t, "NODE_TM", {12, 0, 0});
    t << "  *TM_ANIMATION {\n    *CONTROL_POS_TRACK {\n";
    for (int frame = 0; frame <= 36; ++frame) {
      const double a = 3.0 * 3.14159265358979 * frame / 36.0;
      t << "      *CONTROL_POS_SAMPLE " << std::to_string(frame * kTicksPerFrame) << " "
        << V(12.0 * std::cos(a), 12.0 * std::sin(a), 0.0) << "\n";
    }
    t << "    }\n  }\n}\n";
    Write(models.parent_path() / "effects" / "heal_spiral.rtx", t.s);
  }
  return 0;
}
