#pragma once

// OBJ text as the renderer draws it: triangles with positions, normals and
// texture coordinates, grouped into named nodes ("o" or "g" lines). A node
// name may repeat (a track has many "Bulb" nodes); drawing a sub-model draws
// every node of that name. Plain C++, so it is tested without a GPU.

#include <optional>
#include <string>
#include <vector>

#include "gl/gl_math.h"

namespace tg {

struct ObjVertex {
    float px, py, pz;
    float nx, ny, nz;
    float u, v;  // v down: 0 is the image's top row
};

// A run of triangles of one node that share a material (usemtl names the
// texture drawn when the game passes none).
struct ObjPiece {
    int node = 0;
    std::string material;
    int first = 0;  // index of the first vertex in ObjModel::vertices
    int count = 0;  // vertices, three per triangle
};

struct ObjNode {
    std::string name;
    V3f centre;        // centre of its bounding box, model units
    float radius = 0;  // bounding sphere about the centre
};

struct ObjModel {
    std::vector<ObjVertex> vertices;
    std::vector<ObjPiece> pieces;
    std::vector<ObjNode> nodes;

    bool hasNode(const std::string& name) const;
    // Centres of every node of that name, in model units.
    std::vector<V3f> nodeCentres(const std::string& name) const;
};

// Parses OBJ text. Faces with three or more corners become triangle fans;
// negative indices count from the end; a face without normals gets its flat
// normal. On text that cannot be a model (no faces, an index out of range)
// returns none and says why in *error.
std::optional<ObjModel> parseObj(const std::string& text, std::string* error);

}  // namespace tg
