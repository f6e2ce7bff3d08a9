#pragma once
// Assembly of the two 3D list scenes: "ChannelList" and "ContentList".

namespace vr360 {

class Scene;

void BuildChannelListScene(Scene& scene);
void BuildContentListScene(Scene& scene);

}  // namespace vr360
