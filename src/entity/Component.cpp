/*
 * Plain accessors of the non-owning owner pointer, which setComponentsOwner reassigns after an
 * entity clone.
 */
#include "entity/Component.h"

namespace tork {

Entity* Component::getGameObject() const {
    return owner;
}

void Component::setGameObject(Entity* entity) {
    owner = entity;
}

} // namespace tork
