/*
 * Turns OBJ text into a flat list of triangle vertices, plus nodes (named groups) and pieces (runs
 * of vertices sharing one node and one material). parseObj reads line by line, collecting
 * positions, normals and texture coordinates that later faces refer to by index; parseCorner and
 * resolve check those indices. When the text ends, each node gets a centre and radius from its
 * vertices, which nodeCentres then hands out by name. The first bad line ends the parse with no
 * model.
 */
#include "gl/obj_model.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace tg {

bool ObjModel::hasNode(const std::string& name) const {
    return std::any_of(nodes.begin(), nodes.end(),
                       [&](const ObjNode& n) { return n.name == name; });
}

// Names may repeat, since each o or g line opens a new node, so there can be several centres, in
// file order. An unknown name gives an empty list.
std::vector<V3f> ObjModel::nodeCentres(const std::string& name) const {
    std::vector<V3f> out;
    for (const ObjNode& n : nodes)
        if (n.name == name) out.push_back(n.centre);
    return out;
}

namespace {

struct Corner {
    int v = 0, t = -1, n = -1;  // zero-based; -1 absent
};

// Resolves one OBJ index (1-based, or negative from the end) against count.
bool resolve(const char* text, int count, int& out) {
    // strtol stops at the first character that is no digit, so "7/2/3" can be passed whole and
    // yields 7.
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text) return false;
    // With count 8, "3" becomes 2 and "-1" becomes 7. Zero is no OBJ index and is refused, and out
    // is written on success only.
    long index = value > 0 ? value - 1 : count + value;
    if (value == 0 || index < 0 || index >= count) return false;
    out = static_cast<int>(index);
    return true;
}

// Accepts "5", "5/2", "5//3" and "5/2/3". A part left empty keeps its -1, which parseObj reads as
// absent.
bool parseCorner(const std::string& word, int vCount, int tCount, int nCount, Corner& c) {
    std::size_t s1 = word.find('/');
    if (!resolve(word.c_str(), vCount, c.v)) return false;
    if (s1 == std::string::npos) return true;
    std::size_t s2 = word.find('/', s1 + 1);
    std::string t = word.substr(s1 + 1, s2 == std::string::npos ? std::string::npos : s2 - s1 - 1);
    if (!t.empty() && !resolve(t.c_str(), tCount, c.t)) return false;
    if (s2 != std::string::npos && s2 + 1 < word.size() &&
        !resolve(word.c_str() + s2 + 1, nCount, c.n))
        return false;
    return true;
}

}  // namespace

std::optional<ObjModel> parseObj(const std::string& text, std::string* error) {
    auto fail = [&](const std::string& why, int line) -> std::optional<ObjModel> {
        if (error != nullptr) *error = "line " + std::to_string(line) + ": " + why;
        return std::nullopt;
    };
    std::vector<V3f> positions, normals;
    std::vector<std::pair<float, float>> uvs;
    ObjModel model;
    std::string material;
    bool nodeOpen = false;
    auto openNode = [&](const std::string& name) {
        model.nodes.push_back(ObjNode{name, {}, 0});
        nodeOpen = true;
    };
    // Gives the piece that the next face belongs to, opening a "default" node if faces come before
    // any o or g line. Only the last piece is ever extended, so its vertices stay contiguous;
    // going back to an earlier material starts a new piece.
    auto currentPiece = [&]() -> ObjPiece& {
        if (!nodeOpen) openNode("default");
        const int node = static_cast<int>(model.nodes.size()) - 1;
        if (model.pieces.empty() || model.pieces.back().node != node ||
            model.pieces.back().material != material) {
            ObjPiece p;
            p.node = node;
            p.material = material;
            p.first = static_cast<int>(model.vertices.size());
            model.pieces.push_back(p);
        }
        return model.pieces.back();
    };

    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Lines from files with CRLF endings keep a '\r' after getline, which would otherwise end
        // up in node and material names.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string key;
        if (!(words >> key) || key[0] == '#') continue;
        if (key == "v" || key == "vn") {
            float x = 0, y = 0, z = 0;
            if (!(words >> x >> y >> z)) return fail("a vertex needs three numbers", number);
            (key == "v" ? positions : normals).push_back({x, y, z});
        } else if (key == "vt") {
            float u = 0, v = 0;
            if (!(words >> u)) return fail("a texture coordinate needs a number", number);
            if (!(words >> v)) v = 0;
            // A v of 0.25 is stored as 0.75.
            uvs.emplace_back(u, 1.0f - v);  // OBJ's v grows upwards
        } else if (key == "o" || key == "g") {
            std::string name;
            // Takes the rest of the line, so names may contain spaces.
            std::getline(words >> std::ws, name);
            openNode(name.empty() ? "default" : name);
        } else if (key == "usemtl") {
            std::getline(words >> std::ws, material);
        } else if (key == "f") {
            std::vector<Corner> corners;
            std::string word;
            while (words >> word) {
                Corner c;
                // Indices are checked against what has been read so far: a face cannot refer to a
                // later vertex, and negative indices count back from this point.
                if (!parseCorner(word, static_cast<int>(positions.size()),
                                 static_cast<int>(uvs.size()), static_cast<int>(normals.size()), c))
                    return fail("face index out of range: " + word, number);
                corners.push_back(c);
            }
            if (corners.size() < 3) return fail("a face needs three corners", number);
            // Must come before the vertices are added, because a new piece takes the current
            // vertex count as its start.
            ObjPiece& piece = currentPiece();
            // Splits the polygon into a fan around its first corner: five corners give (0,1,2),
            // (0,2,3) and (0,3,4).
            for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
                const Corner tri[3] = {corners[0], corners[i], corners[i + 1]};
                // The triangle's own normal, its direction set by the corner order. It serves
                // corners that name no normal.
                V3f flat = normalized(cross(positions[static_cast<std::size_t>(tri[1].v)] -
                                                positions[static_cast<std::size_t>(tri[0].v)],
                                            positions[static_cast<std::size_t>(tri[2].v)] -
                                                positions[static_cast<std::size_t>(tri[0].v)]));
                for (const Corner& c : tri) {
                    const V3f p = positions[static_cast<std::size_t>(c.v)];
                    const V3f n = c.n >= 0 ? normals[static_cast<std::size_t>(c.n)] : flat;
                    const auto uv = c.t >= 0 ? uvs[static_cast<std::size_t>(c.t)]
                                             : std::pair<float, float>{0, 0};
                    // Each corner is written out in full, with no sharing between triangles, so a
                    // piece needs just first and count to be drawn.
                    model.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, uv.first, uv.second});
                }
                piece.count += 3;
            }
        }
        // Anything else (mtllib, s, l, p) does not change what is drawn.
    }
    if (model.vertices.empty()) return fail("no faces", number);

    // Drop nodes' empty pieces and compute each node's bounds.
    std::vector<V3f> lo(model.nodes.size(), {1e30f, 1e30f, 1e30f});
    // The bounds start inside out, so the first vertex sets both, and a node that got none can
    // still be told by lo above hi.
    std::vector<V3f> hi(model.nodes.size(), {-1e30f, -1e30f, -1e30f});
    for (const ObjPiece& p : model.pieces) {
        auto& l = lo[static_cast<std::size_t>(p.node)];
        auto& h = hi[static_cast<std::size_t>(p.node)];
        for (int i = p.first; i < p.first + p.count; ++i) {
            const ObjVertex& v = model.vertices[static_cast<std::size_t>(i)];
            l = {std::min(l.x, v.px), std::min(l.y, v.py), std::min(l.z, v.pz)};
            h = {std::max(h.x, v.px), std::max(h.y, v.py), std::max(h.z, v.pz)};
        }
    }
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        if (lo[i].x > hi[i].x) continue;  // a node without faces
        model.nodes[i].centre = (lo[i] + hi[i]) * 0.5f;
        // Half the box's diagonal, so the sphere around the centre holds every vertex of the node.
        // A box from (0,0,0) to (2,4,4) has centre (1,2,2) and radius 3.
        model.nodes[i].radius = length(hi[i] - lo[i]) * 0.5f;
    }
    return model;
}

}  // namespace tg
