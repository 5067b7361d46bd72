/*
 * Builds the game's commands from one table of makers, kMakers, whose order gives the type
 * numbers. CreateCommands makes one instance per entry. Register passes the same makers to a
 * factory and checks each number handed back, and Factory keeps one factory filled that way.
 */
#include "simulation/model/commands.h"

#include <stdexcept>

namespace ht {

namespace {
template <class C>
std::unique_ptr<CommandBase> Make() {
  return std::make_unique<C>();
}

// In type-number order.
constexpr CommandFactory::Maker::result_type (*kMakers[])() = {
    &Make<InitGameCommand>,     &Make<InteractCommand>,       &Make<HideCommand>,
    &Make<MeleeCommand>,        &Make<HorrorCommand>,         &Make<TransformationCommand>,
    &Make<CheckKillCommand>,    &Make<EmojiCommand>,          &Make<GesturingCommand>,
    &Make<SwitchItemCommand>,   &Make<DropItemCommand>,       &Make<SpectatorCommand>,
    &Make<LeaveGameCommand>,    &Make<ControllableWallCommand>,
};
static_assert(std::size(kMakers) == CommandSetup::kCommandCount);
}  // namespace

std::vector<std::unique_ptr<CommandBase>> CommandSetup::CreateCommands(const void*,
                                                                       const SimulationConfig*) {
  std::vector<std::unique_ptr<CommandBase>> out;
  for (auto make : kMakers) out.push_back(make());
  return out;
}

void CommandSetup::Register(CommandFactory& factory) {
  for (auto make : kMakers) {
    // A scratch instance supplies the expected number; the first entry must receive 3.
    uint16_t type = factory.Register(make);
    // A factory that already holds other types would shift every number.
    if (type != make()->TypeNumber())
      throw std::logic_error("game commands must be registered first, after the engine's own");
  }
}

const CommandFactory& CommandSetup::Factory() {
  // Built once, on first use, even under concurrent calls; if Register throws, the next call tries
  // again.
  static const CommandFactory factory = [] {
    CommandFactory f;
    Register(f);
    return f;
  }();
  return factory;
}

}  // namespace ht
