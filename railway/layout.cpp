// Track models, the layout of the two loops, ground and tunnels. (Placeholder.)
#include "layout.h"

void LoadTrackModels(TrackModels& models) { models.fill(-1); }
void LoadGround(int32_t& groundModel) { groundModel = -1; }
void BuildTrackLayout(const TrackModels&, TrackLayout& layout) {
  for (TrackSlot& s : layout) s.Model = -1;
}
void LoadTunnels(TunnelModels& tunnels) { tunnels.fill(-1); }
