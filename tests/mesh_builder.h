#pragma once

// Objects built as the simulator builds them, mesh by mesh, from the
// commands b3d_reader.h reads: vertices, faces, and the commands that make
// or move vertices (Cube, Cylinder, Translate, Rotate, Scale, each also for
// the whole object). Then whether one object's meshes are the mirror image
// (x negated) of another's: the same corners, and the same faces, each the
// other way round so that it faces the same side, whatever the order of
// the vertices that make them.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "b3d_reader.h"

namespace b3d::testing {

struct Point {
  double x = 0, y = 0, z = 0;
};

struct Mesh {
  std::vector<Point> vertices;
  std::vector<std::vector<int>> faces;
};

inline double Number(const B3dCommand& c, size_t i, double otherwise = 0) {
  if (i >= c.arguments.size() || c.arguments[i].empty()) return otherwise;
  auto value = StrictNumber(c.arguments[i]);
  return value ? *value : otherwise;
}

// Turns `p` by `degrees` about `axis` (normalized; a zero axis is x), by
// the right-hand rule.
inline Point Turned(Point p, Point axis, double degrees) {
  double length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  if (length == 0) axis = {1, 0, 0}, length = 1;
  double ux = axis.x / length, uy = axis.y / length, uz = axis.z / length;
  double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  double dot = ux * p.x + uy * p.y + uz * p.z;
  return {p.x * c + (uy * p.z - uz * p.y) * s + ux * dot * (1 - c),
          p.y * c + (uz * p.x - ux * p.z) * s + uy * dot * (1 - c),
          p.z * c + (ux * p.y - uy * p.x) * s + uz * dot * (1 - c)};
}

/// The meshes of an object; commands before the first [MeshBuilder] go to
/// a mesh of their own.
inline std::vector<Mesh> BuildMeshes(const std::string& text, Spelling spelling) {
  std::vector<Mesh> meshes(1);
  bool first = true;
  auto each_vertex = [&](bool all, auto change) {
    for (size_t m = all ? 0 : meshes.size() - 1; m < meshes.size(); ++m) {
      for (Point& p : meshes[m].vertices) change(p);
    }
  };
  for (const B3dCommand& c : ReadObject(text, spelling)) {
    Mesh& mesh = meshes.back();
    const std::string& w = c.word;
    if (w == "[meshbuilder]") {
      if (!first || !mesh.vertices.empty()) meshes.emplace_back();
      first = false;
    } else if (w == "vertex") {
      mesh.vertices.push_back({Number(c, 0), Number(c, 1), Number(c, 2)});
    } else if (w == "face" || w == "face2") {
      std::vector<int> face;
      for (const std::string& index : Corners(c)) face.push_back(static_cast<int>(StrictIndex(index).value_or(-1)));
      mesh.faces.push_back(face);
    } else if (w == "cube") {
      // Its corners; its faces are left out, the tests need the corners alone.
      double x = Number(c, 0), y = Number(c, 1), z = Number(c, 2);
      for (Point p : {Point{x, y, -z}, Point{x, -y, -z}, Point{-x, -y, -z}, Point{-x, y, -z},
                      Point{x, y, z}, Point{x, -y, z}, Point{-x, -y, z}, Point{-x, y, z}}) {
        mesh.vertices.push_back(p);
      }
    } else if (w == "cylinder") {
      int n = static_cast<int>(Number(c, 0));
      double r1 = Number(c, 1), r2 = Number(c, 2), h = Number(c, 3);
      int base = static_cast<int>(mesh.vertices.size());
      for (int i = 0; i < n; ++i) {
        double t = 2 * std::numbers::pi * i / n;
        mesh.vertices.push_back({std::cos(t) * r1, h / 2, std::sin(t) * r1});
        mesh.vertices.push_back({std::cos(t) * r2, -h / 2, std::sin(t) * r2});
      }
      for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        mesh.faces.push_back({base + 2 * i, base + 2 * j, base + 2 * j + 1, base + 2 * i + 1});
      }
      std::vector<int> top, bottom;
      for (int i = 0; i < n; ++i) {
        top.insert(top.begin(), base + 2 * i);
        bottom.push_back(base + 2 * i + 1);
      }
      if (r1 >= 0) mesh.faces.push_back(top);
      if (r2 >= 0) mesh.faces.push_back(bottom);
    } else if (w == "translate" || w == "translateall") {
      Point d{Number(c, 0), Number(c, 1), Number(c, 2)};
      each_vertex(w == "translateall", [&](Point& p) { p = {p.x + d.x, p.y + d.y, p.z + d.z}; });
    } else if (w == "rotate" || w == "rotateall") {
      Point axis{Number(c, 0), Number(c, 1), Number(c, 2)};
      double angle = Number(c, 3);
      each_vertex(w == "rotateall", [&](Point& p) { p = Turned(p, axis, angle); });
    } else if (w == "scale" || w == "scaleall") {
      Point f{Number(c, 0, 1), Number(c, 1, 1), Number(c, 2, 1)};
      each_vertex(w == "scaleall", [&](Point& p) { p = {p.x * f.x, p.y * f.y, p.z * f.z}; });
    }
  }
  return meshes;
}

inline bool Near(Point a, Point b) {
  return std::fabs(a.x - b.x) < 1e-6 && std::fabs(a.y - b.y) < 1e-6 && std::fabs(a.z - b.z) < 1e-6;
}

inline std::vector<Point> FacePoints(const Mesh& mesh, const std::vector<int>& face) {
  std::vector<Point> points;
  for (int index : face) {
    bool known = index >= 0 && index < static_cast<int>(mesh.vertices.size());
    points.push_back(known ? mesh.vertices[static_cast<size_t>(index)] : Point{NAN, NAN, NAN});
  }
  return points;
}

// The same cycle of points, from whichever point on.
inline bool SameCycle(const std::vector<Point>& a, const std::vector<Point>& b) {
  if (a.size() != b.size()) return false;
  for (size_t turn = 0; turn < std::max<size_t>(a.size(), 1); ++turn) {
    bool same = true;
    for (size_t i = 0; i < a.size() && same; ++i) same = Near(a[(i + turn) % a.size()], b[i]);
    if (same) return true;
  }
  return false;
}

/// Every mesh of `target` is the mirror image of the same mesh of `source`.
inline ::testing::AssertionResult IsMirroredMesh(const std::string& source, const std::string& target,
                                                 Spelling spelling) {
  std::vector<Mesh> from = BuildMeshes(source, spelling), to = BuildMeshes(target, spelling);
  if (from.size() != to.size()) return ::testing::AssertionFailure() << from.size() << " meshes became " << to.size();
  for (size_t m = 0; m < from.size(); ++m) {
    auto fail = [&] { return ::testing::AssertionFailure() << "mesh " << m << ": "; };
    std::vector<Point> mirrored;
    for (Point p : from[m].vertices) mirrored.push_back({-p.x, p.y, p.z});
    if (mirrored.size() != to[m].vertices.size()) return fail() << "the number of vertices changed";
    std::vector<bool> used(mirrored.size());
    for (Point p : to[m].vertices) {
      size_t i = 0;
      while (i < mirrored.size() && (used[i] || !Near(mirrored[i], p))) ++i;
      if (i == mirrored.size()) return fail() << "vertex (" << p.x << ", " << p.y << ", " << p.z << ") is no mirrored one";
      used[i] = true;
    }
    if (from[m].faces.size() != to[m].faces.size()) return fail() << "the number of faces changed";
    std::vector<std::vector<Point>> faces;
    for (const auto& face : from[m].faces) {
      std::vector<Point> points = FacePoints(from[m], face);
      for (Point& p : points) p.x = -p.x;
      std::reverse(points.begin(), points.end());
      faces.push_back(points);
    }
    std::vector<bool> face_used(faces.size());
    for (size_t f = 0; f < to[m].faces.size(); ++f) {
      std::vector<Point> points = FacePoints(to[m], to[m].faces[f]);
      size_t i = 0;
      while (i < faces.size() && (face_used[i] || !SameCycle(faces[i], points))) ++i;
      if (i == faces.size()) return fail() << "face " << f << " is no mirrored face";
      face_used[i] = true;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace b3d::testing
