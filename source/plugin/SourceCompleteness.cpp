#include "plugin/SourceCompleteness.h"

#include <vector>

namespace {

// Channel numbers as the user counts them: "2", "2 and 3", "2, 3 and 4".
std::string ChannelList(const std::vector<std::int32_t>& channels) {
  std::string text;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    if (i > 0) text += i + 1 == channels.size() ? " and " : ", ";
    text += std::to_string(channels[i] + 1);
  }
  return text;
}

}  // namespace

std::string WhySourceStays(const std::string& path, const SourceLayout& layout, const std::set<std::int32_t>* played,
                           const std::set<std::pair<std::string, std::int32_t>>& embedded) {
  if (!played || played->empty()) return "no clip plays it";
  const std::int32_t channels = layout.channels > 1 ? layout.channels : 1;
  // Frames that are not whole samples of each channel are copied as one stream: the channels the
  // header declares are not in the file apart.
  if (layout.declaredChannels > channels)
    return "its header declares " + std::to_string(layout.declaredChannels) +
           " channels, which its frames do not hold as whole samples of each";
  std::vector<std::int32_t> unplayed;
  bool framesMissing = false;
  for (std::int32_t k = 0; k < channels; ++k) {
    if (played->count(k) == 0)
      unplayed.push_back(k);
    else if (embedded.count({path, k}) == 0)
      framesMissing = true;
  }
  std::string why;
  if (!unplayed.empty())
    why = (unplayed.size() == 1 ? "channel " : "channels ") + ChannelList(unplayed) + " of " +
          std::to_string(channels) + (unplayed.size() == 1 ? " is" : " are") + " played by no track";
  if (framesMissing) why += std::string(why.empty() ? "" : ", and ") + "frames that its header declares are missing";
  return why;
}
