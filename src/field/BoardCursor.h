#pragma once
// The board's cell cursor for keys and controllers: while the keyboard focus is shown on the
// board, the arrows (or the d-pad and the stick) move it over the 10 x 10 cells, the controller
// shows the cube preview over its cell as for a press, and the press key drops the cube there.
// Cells are numbered as the driver's tap-cell: column from the left, row from the bottom.
#include <glm/vec3.hpp>

#include "platform/Facades.h"
#include "platform/core/Component.h"

class ControladorJoc;
namespace rg {
class GameObject;
class KeyTarget;
}  // namespace rg

class BoardCursor : public rg::ComponentOf<BoardCursor> {
public:
    static constexpr int kStartCol = 4, kStartRow = 4;

    ControladorJoc* cj = nullptr;
    rg::KeyTarget* target = nullptr;  // scene: the key target over the board
    rg::GameObject* marc = nullptr;   // scene: the frame drawn around the cursor's cell
    int col = kStartCol;
    int row = kStartRow;

    void Awake() override;
    void Update() override;

    void OnKey(rg::NavKey key);
    // The keyboard focus is shown and on the board.
    bool Actiu() const;
    // The centre of the cursor's cell at the height of a cube on the board.
    glm::vec3 PosCella() const;

private:
    void MostrarMarc(bool sn);

    bool mostravaPrevisualitzacio_ = false;  // the cursor was active in the last frame
};
