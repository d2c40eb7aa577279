#pragma once
// The long-lived connection object: starts a match online or offline, finds
// or creates a room, has the room's creator load the match scene for all,
// seats every human in a free slot and keeps a bot in every other slot.
// Seating and bots are decided only by whichever peer is master right now,
// always from the shared room state, so the role can move at any time.

#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "connection/keys.h"
#include "engine/event.h"
#include "engine/world.h"
#include "net/protocol.h"

namespace net {
class NetView;
}

namespace connection {

class UnitSeat;

enum class NetworkMode { Online = 0, Offline = 1 };

struct AINames {
  std::vector<std::string> Name;
};

class NetworkManagerCustom : public engine::Behaviour {
 public:
  static constexpr int kViewId = 999;  // the same on every peer, so calls through it meet
  static constexpr double kSeatingWatchSeconds = 30;
  // How long a new master waits for seats sent out by the one before it to be answered.
  static constexpr double kSeatsInFlightSeconds = 3;
  // How long a new master keeps a seat counted by the one before it for a
  // peer that has not answered yet; after that, such a peer is seated again.
  static constexpr double kUnansweredSeatSeconds = 10;
  // How often the master looks the seats over, and how long a seat may look
  // wrong (a change still on its way) before the master mends it.
  static constexpr double kSeatUpkeepSeconds = 0.25;
  static constexpr double kSeatGraceSeconds = 0.5;

  struct Statics {
    engine::Ref<NetworkManagerCustom> instance;
    engine::Event<> connectionFailedEvent;
  };
  static NetworkManagerCustom* GetInstance();
  static engine::Event<>& connectionFailedEvent();
  // Online play needs enough unlocks; the caller, who keeps the catalogue, says
  // whether the player has them (without them an online start plays offline).
  static void StartMatch(NetworkMode mode, bool onlinePlayUnlocked = false);

  int offlineSceneIndex = 0;
  int onlineSceneIndex = 1;
  int maxPlayers = keys::kSeats;
  std::string playerTemplate;             // template of a human unit
  std::vector<std::string> AiTemplates;   // entry i carries bot number i
  std::vector<AINames> AiNames;
  bool disconnected = false;
  // False: this peer only watches and takes no seat, so as master it gives
  // every seat a bot (balance runs of bots alone).
  bool seatLocalPeer = true;

  engine::Routine AddPlayer(net::PeerNumber player);
  engine::Routine WaitForSceneChange();
  engine::Routine JoinAnotherRoom();
  void respawnAI(int aiid);
  void RemoveAI(int teamID);
  // The unit of human `owner` has appeared here in seat `team`: the seat's bot goes.
  void onHumanUnitArrived(int team, net::PeerNumber owner);
  // A bot the master made for a seat before it saw the human's unit that this
  // peer already shows there: this peer lets it go at once (true), as the
  // master's removal of it is on its way.
  bool botArrivesTooLate(UnitSeat& bot);
  void letCopyGo(engine::SceneObject& bot, int team);
  int GetEmptyTeam();
  engine::SceneObject* GetPlayerUnit(net::PeerNumber player);
  UnitSeat* GetAIUnit(int team);

  void onWake() override;
  void onFrame() override;
  void onDestroyed() override;

 private:
  void subscribe();
  void onConnected();
  void findOrMakeRoom();
  net::RoomOptions matchRoomOptions() const;
  void onRoomCreated();
  void onRoomJoined();
  void onPeerEntered(net::PeerNumber player);
  void onPeerLeft(net::PeerNumber player);
  void onMasterChanged(net::PeerNumber master);
  void onDisconnected();
  void onMasterClaimRefused();
  void spawnPrefab(net::PeerNumber player, int teamIndex);
  bool isFirstSeating() const;
  void seatSelf();
  void takeCharge();
  void offerAgain();
  bool forgetOfferIfTaken(net::PeerNumber offeredTo);
  engine::Routine SeatTheUnseated();
  std::optional<int> seatOf(net::PeerNumber player) const;
  void freeSeat(net::PeerNumber player, int team);

  // ---- keeping every seat filled, on the master (seat_upkeep.cpp) ----
  struct SeatHolders {
    std::vector<int> humans;               // per seat: peers in the room that hold it
    std::vector<bool> humanUnitHere;       // per seat: a human's unit stands in it on this peer (keepSeats)
    std::vector<net::PeerNumber> unknown;  // peers in the room with no seat this master knows of
  };
  SeatHolders seatHolders() const;
  std::vector<bool> seatsWithAHumanUnit() const;
  bool awaitsJoiner(int team) const;
  bool keepsSeats() const;
  void keepSeats();
  void mendSeat(int team, const SeatHolders& holders, const std::vector<UnitSeat*>& liveBots);
  void clearLeftovers(int team);
  std::vector<std::vector<UnitSeat*>> liveBotsBySeat();
  void seatTheUnknown();
  void freeRefusedOffers();
  void freeVacatedSeats();
  void forgetHandledVacancies();
  void forgetSeatKeeping();
  glm::vec3 spawnPointPosition(int teamIndex, glm::quat& rotation) const;
  int nameCount(int aiid) const;

  std::vector<engine::Subscription> subscriptions_;
  net::PeerNumber handedOverTo_ = 0;  // asked to become master, not yet confirmed
  std::map<net::PeerNumber, int> offeredSeats_;  // seats this peer, as master, sent out
  std::set<net::PeerNumber> unitsSeen_;          // humans whose unit has been here, in this room
  bool seatingUnseated_ = false;                 // SeatTheUnseated is waiting
  bool joining_ = false;                         // connecting for a match, not in its room yet
  bool claimingSeat_ = false;                     // the seating watch asked for the role
  std::vector<std::string> passedBy_;             // rooms where no seat came; random join skips them
  // Seats of peers that left while another peer was master, until that
  // master is seen to change their counts: a leave it never handled is not lost.
  std::map<net::PeerNumber, int> vacated_;
  std::vector<int32_t> humansSeen_;    // "playerSize" as last relayed here
  std::vector<double> troubledSince_;  // per seat: since when it has looked wrong, or < 0
  double chargedAt_ = 0;               // when this peer last took the role
  double nextUpkeep_ = 0;
};

}  // namespace connection
