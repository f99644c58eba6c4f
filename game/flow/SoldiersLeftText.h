#pragma once
// The skirmish's goal line: how many of the scene's soldiers still stand, and "Compound taken"
// once none does, written into the UIText on the same object whenever the count changes.

#include "engine/core/Component.h"

#include <string>
#include <vector>

namespace dz {

class SoldierHealth;
class UIText;

class SoldiersLeftText : public Component {
public:
    std::string doneText = "Compound taken";
    int left = -1; // soldiers standing (read-only in data)

    void OnStart() override;
    void OnUpdate() override;
    static void Reflect(TypeBuilder<SoldiersLeftText>& t);

private:
    Ref<UIText> text;
    std::vector<Ref<SoldierHealth>> soldiers; // found on first activation
};

} // namespace dz
