#include "game/ui/LevelHud.h"

#include <string>

#include "engine/core/TypeInfo.h"
#include "engine/spline/TrackFollower.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/world/SceneObject.h"
#include "engine/world/World.h"
#include "game/cable/Cable.h"

void LevelHud::Describe(engine::TypeBuilder<LevelHud>& t) {
    t.Base<engine::Behaviour>()
        .RequiredField<&LevelHud::cable>("cable")
        .RequiredField<&LevelHud::follower>("follower")
        .RequiredField<&LevelHud::cableText>("cableText")
        .RequiredField<&LevelHud::progressFill>("progressFill")
        .Field<&LevelHud::punch>("punch", engine::AtLeast(0));
}

void LevelHud::LateTick() {
    if (_missing.Require<&LevelHud::progressFill>(*this, "LateTick") &&
        _missing.Require<&LevelHud::follower>(*this, "LateTick"))
        progressFill->SetFillAmount(follower->Percent());
    if (!_missing.Require<&LevelHud::cable>(*this, "LateTick") ||
        !_missing.Require<&LevelHud::cableText>(*this, "LateTick"))
        return;
    int count = int(cable->FragmentsLinked().size());
    if (count == _shown) return;
    engine::Transform& counter = cableText->transform();
    if (_shown < 0) _counterScale = counter.LocalScale();
    if (_shown >= 0 && count > _shown && punch > 0.0f) {
        _punchTween.Kill();
        counter.SetLocalScale(_counterScale);
        _punchTween = world().Service<engine::Tweens>().PunchScale(
            counter, engine::Vector3(punch, punch, 0.0f), 0.3f, 6, 0.5f);
    }
    _shown = count;
    cableText->text = std::to_string(count);
}
