#include "engine/ui/UiTypes.h"

#include "engine/files/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Engine {

void RegisterUiTypes() {
    TypeRegistry::Component<Canvas>("Canvas");
    TypeRegistry::Component<RectTransform>("RectTransform");
    TypeRegistry::Component<Image>("Image");
    TypeRegistry::Component<Text>("Text");
    TypeRegistry::Component<CanvasGroup>("CanvasGroup");
    TypeRegistry::Component<Button>("Button");
}

} // namespace Engine
