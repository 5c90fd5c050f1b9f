#pragma once
// The motion rules that balls and pickups share: rescaling a velocity to a speed, and keeping
// both horizontal components at least a threshold in size.
namespace rg {
class Rigidbody;
}

namespace Moviment {

// The velocity's direction kept at speed `s` (units per second); a still body gets (1, 0, 2)
// unscaled, which the next correction brings to speed.
void AdaptarALaVelocitat(rg::Rigidbody& rb, float s);
// Replaces each horizontal component smaller than `llindar` by -llindar or +llindar (a draw of
// Utils::Probab50PerCent each, x first); true when it changed the velocity.
bool DesviarDelsEixos(rg::Rigidbody& rb, float llindar);

}  // namespace Moviment
