// peerGame.cpp: writes the saved progress scripts/bench-desktop starts
// Palapeli on, laid out as deskGame lays out ours, and prints where its
// pieces lie on its table.
//
//   peerGame PUZZLE_FOLDER SAVE VIEW_WIDTH VIEW_HEIGHT GROUP_COLUMNS GROUP_ROWS
//            FIELD_COLUMNS FIELD_ROWS SHIFT_X SHIFT_Y
//
// PUZZLE_FOLDER holds a Palapeli puzzle unpacked: pala.desktop (each piece's
// offset in the picture and the pairs of neighbours) and a PNG per piece.
// Palapeli keeps one position per piece and joins, when it loads a game,
// neighbours that share a position; so every piece of a block of about
// GROUP_COLUMNS × GROUP_ROWS cells of the picture gets the same position and
// the block loads joined. The table is laid out in table units (a picture
// pixel each) around the point (0, 0), which Palapeli centres, as a view of
// VIEW_WIDTH × VIEW_HEIGHT at one table unit a pixel would show it, like
// ours: the block on the left, the loose piece top right, a field of
// FIELD_COLUMNS × FIELD_ROWS loose pieces a cell apart bottom right, and the
// other pieces in rings around all that. The loose piece is moved by
// SHIFT_X, SHIFT_Y table units, for finding the view's scale from snaps of
// two loads. Prints, in table units:
//   loose X Y        the middle of the loose piece
//   loosebox L T R B its picture's rectangle
//   group X Y        a point inside the block
//   empty X Y        a bare point beside the field, where a band starts
//   band X Y         the band's far corner, past the field's
//   field X Y        the middle of a piece of the field
//   pieces N G F     the pieces in all, in the block and in the field
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Atom {
    double left = 0, top = 0; // in the picture
    int width = 0, height = 0;
    double x = 0, y = 0; // the position written: the picture's origin on the table
    double centreX() const { return left + width / 2.0; }
    double centreY() const { return top + height / 2.0; }
};

bool pngSize(const std::string& path, int& width, int& height)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char head[24] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head) || head[1] != 'P' || head[2] != 'N' || head[3] != 'G')
        return false;
    const auto be = [&](int at) {
        return static_cast<int>((static_cast<unsigned>(head[at]) << 24) | (static_cast<unsigned>(head[at + 1]) << 16) |
                                (static_cast<unsigned>(head[at + 2]) << 8) | head[at + 3]);
    };
    width = be(16);
    height = be(20);
    return width > 0 && height > 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 11) {
        std::fprintf(stderr, "usage: peerGame PUZZLE_FOLDER SAVE VIEW_WIDTH VIEW_HEIGHT GROUP_COLUMNS GROUP_ROWS "
                             "FIELD_COLUMNS FIELD_ROWS SHIFT_X SHIFT_Y\n");
        return 64;
    }
    const std::string folder = argv[1];
    const double viewWidth = std::atof(argv[3]), viewHeight = std::atof(argv[4]);
    const int groupColumns = std::atoi(argv[5]), groupRows = std::atoi(argv[6]);
    const int fieldColumns = std::atoi(argv[7]), fieldRows = std::atoi(argv[8]);
    const double shiftX = std::atof(argv[9]), shiftY = std::atof(argv[10]);

    std::ifstream desktop(folder + "/pala.desktop");
    if (!desktop) {
        std::fprintf(stderr, "peerGame: no pala.desktop in %s\n", folder.c_str());
        return 1;
    }
    std::map<int, Atom> atoms;
    std::multimap<int, int> neighbours;
    double pictureWidth = 0, pictureHeight = 0;
    std::string line, group;
    while (std::getline(desktop, line)) {
        if (!line.empty() && line[0] == '[') {
            group = line;
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        std::replace(value.begin(), value.end(), ',', ' ');
        std::istringstream v(value);
        if (group == "[Job]" && key == "ImageSize") {
            v >> pictureWidth >> pictureHeight;
        } else if (group == "[PieceOffsets]") {
            Atom a;
            if (v >> a.left >> a.top)
                atoms[std::atoi(key.c_str())] = a;
        } else if (group == "[Relations]") {
            int first = 0, second = 0;
            if (v >> first >> second) {
                neighbours.emplace(first, second);
                neighbours.emplace(second, first);
            }
        }
    }
    if (atoms.empty() || pictureWidth <= 0 || pictureHeight <= 0) {
        std::fprintf(stderr, "peerGame: pala.desktop has no pieces or no picture size\n");
        return 1;
    }
    for (auto& [id, a] : atoms)
        if (!pngSize(folder + "/" + std::to_string(id) + ".png", a.width, a.height)) {
            std::fprintf(stderr, "peerGame: the picture of piece %d is missing or damaged\n", id);
            return 1;
        }
    // Its cells need not be square: the pieces of the top row give the
    // columns. A cell of ours as large as the picture in as many pieces
    // measures the block and the field.
    double topmost = atoms.begin()->second.top;
    for (const auto& [id, a] : atoms)
        topmost = std::min(topmost, a.top);
    const auto columns = std::count_if(atoms.begin(), atoms.end(), [&](const auto& a) { return a.second.top == topmost; });
    const double cellWidth = pictureWidth / static_cast<double>(columns);
    const double cellHeight = pictureHeight / std::round(static_cast<double>(atoms.size()) / static_cast<double>(columns));
    const double cell = std::sqrt(pictureWidth * pictureHeight / static_cast<double>(atoms.size()));

    // Client points of a view as large as ours to table units.
    const double ox = viewWidth / 2, oy = viewHeight / 2;
    std::set<int> placed;

    // The block: the pieces whose middles lie in the picture's cells 1 …
    // GROUP_COLUMNS, 1 … GROUP_ROWS, its first cell's middle where ours has it.
    const double blockX = viewWidth * 0.12 - ox - 1.5 * cell, blockY = viewHeight * 0.2 - oy - 1.5 * cell;
    int blockSize = 0;
    double blockRight = blockX;
    for (auto& [id, a] : atoms) {
        const double cx = a.centreX() / cell, cy = a.centreY() / cell;
        if (cx >= 1 && cx < 1 + groupColumns && cy >= 1 && cy < 1 + groupRows) {
            a.x = blockX;
            a.y = blockY;
            placed.insert(id);
            ++blockSize;
            blockRight = std::max(blockRight, blockX + a.left + a.width);
        }
    }
    const double groupPointX = blockX + cell * (1 + groupColumns / 2.0), groupPointY = blockY + cell * (1 + groupRows / 2.0);

    // The loose piece: the one in the picture's bottom right corner.
    int looseId = atoms.begin()->first;
    for (const auto& [id, a] : atoms)
        if (a.centreX() + a.centreY() > atoms[looseId].centreX() + atoms[looseId].centreY())
            looseId = id;
    Atom& loose = atoms[looseId];
    const auto putMiddle = [&](Atom& a, double x, double y) {
        a.x = x - a.centreX();
        a.y = y - a.centreY();
    };
    putMiddle(loose, viewWidth * 0.8 - ox + shiftX, viewHeight * 0.2 - oy + shiftY);
    placed.insert(looseId);

    // The field covers what ours covers, in as many of its cells as fit, in
    // a fixed scattered order, no piece beside one it borders in the picture.
    const double fieldRight = viewWidth - 1.5 * cell - ox, fieldBottom = viewHeight - 1.5 * cell - oy;
    const double fieldLeft = fieldRight - fieldColumns * cell, fieldTop = fieldBottom - fieldRows * cell;
    const int latticeColumns = std::max(1, static_cast<int>(std::lround(fieldColumns * cell / cellWidth)));
    const int latticeRows = std::max(1, static_cast<int>(std::lround(fieldRows * cell / cellHeight)));
    const double stepX = (fieldRight - fieldLeft) / latticeColumns, stepY = (fieldBottom - fieldTop) / latticeRows;
    std::vector<int> pool;
    for (const auto& [id, a] : atoms)
        if (!placed.contains(id))
            pool.push_back(id);
    uint32_t seed = 0x5A1C93E7u;
    for (size_t i = pool.size(); i > 1; --i) {
        seed = seed * 1664525u + 1013904223u;
        std::swap(pool[i - 1], pool[seed % i]);
    }
    const auto borders = [&](int a, int b) {
        auto [from, to] = neighbours.equal_range(a);
        return std::any_of(from, to, [&](const auto& n) { return n.second == b; });
    };
    std::vector<int> field;
    for (int r = 0; r < latticeRows; ++r)
        for (int c = 0; c < latticeColumns; ++c) {
            const int west = c > 0 ? field.back() : -1;
            const int north = r > 0 ? field[field.size() - static_cast<size_t>(latticeColumns)] : -1;
            auto it = std::find_if(pool.begin(), pool.end(), [&](int id) {
                return !(west >= 0 && borders(id, west)) && !(north >= 0 && borders(id, north));
            });
            if (it == pool.end()) {
                std::fprintf(stderr, "peerGame: the puzzle has too few pieces for the field\n");
                return 1;
            }
            putMiddle(atoms[*it], fieldLeft + (c + 0.5) * stepX, fieldTop + (r + 0.5) * stepY);
            field.push_back(*it);
            placed.insert(*it);
            pool.erase(it);
        }
    const Atom& pressed = atoms[field[static_cast<size_t>(latticeRows / 2 * latticeColumns + latticeColumns / 2)]];

    // The others in rings around the view, a cell and a half apart, the
    // last ring's pieces spread along it.
    const double spacing = 1.5 * cell;
    for (int ring = 1; !pool.empty(); ++ring) {
        const double l = -ox - ring * spacing, t = -oy - ring * spacing;
        const int across = static_cast<int>(std::ceil((viewWidth + 2 * ring * spacing) / spacing));
        const int down = static_cast<int>(std::ceil((viewHeight + 2 * ring * spacing) / spacing));
        std::vector<std::pair<double, double>> spots;
        for (int i = 0; i < across; ++i) {
            spots.emplace_back(l + i * spacing, t);
            spots.emplace_back(l + spacing + i * spacing, t + down * spacing);
        }
        for (int j = 0; j < down; ++j) {
            spots.emplace_back(l, t + spacing + j * spacing);
            spots.emplace_back(l + across * spacing, t + j * spacing);
        }
        const double step = std::max(1.0, static_cast<double>(spots.size()) / static_cast<double>(pool.size()));
        for (double k = 0; k < static_cast<double>(spots.size()) && !pool.empty(); k += step) {
            const auto& spot = spots[static_cast<size_t>(k)];
            putMiddle(atoms[pool.back()], spot.first, spot.second);
            pool.pop_back();
        }
    }

    std::ofstream save(argv[2]);
    save << "[-PalapeliSavedPuzzle]\nN_Holders=0\n\n[PuzzlePreview]\nPuzzlePreviewVisible=false\n\n[XYCo-ordinates]\n";
    char number[96];
    for (const auto& [id, a] : atoms) {
        std::snprintf(number, sizeof number, "%d=%.6g,%.6g\n", id, a.x, a.y);
        save << number;
    }
    save.close();
    if (!save) {
        std::fprintf(stderr, "peerGame: cannot write %s\n", argv[2]);
        return 1;
    }
    // Palapeli's band takes every piece it touches: it starts clear of the block.
    const double bandLeft = std::max(fieldLeft - 0.75 * cell, blockRight + 4), bandTop = fieldTop - 0.75 * cell;
    if (bandLeft >= fieldLeft || bandTop <= loose.y + loose.top + loose.height) {
        std::fprintf(stderr, "peerGame: the view is too small for the field\n");
        return 1;
    }
    std::printf("loose %.1f %.1f\nloosebox %.1f %.1f %.1f %.1f\ngroup %.1f %.1f\nempty %.1f %.1f\nband %.1f %.1f\n"
                "field %.1f %.1f\npieces %zu %d %zu\n",
                loose.x + loose.centreX(), loose.y + loose.centreY(), loose.x + loose.left, loose.y + loose.top,
                loose.x + loose.left + loose.width, loose.y + loose.top + loose.height, groupPointX, groupPointY, bandLeft,
                bandTop, fieldRight + 0.75 * cell, fieldBottom + 0.75 * cell, pressed.x + pressed.centreX(),
                pressed.y + pressed.centreY(), atoms.size(), blockSize, field.size());
    return 0;
}
