// KeptCopies<T>: copies of a list for a loop whose own calls may change that list (a
// callback adds or removes entries, destroys an object, stops a sequence), so the loop
// walks the list as it was. A copy's storage goes back to its KeptCopies when the copy
// ends and is used by the next one, so once the deepest nesting of such loops has been
// seen, copying allocates nothing. The entries are released when the copy ends, as a
// local vector's would be.
//
//   auto list = keptComponents.Of(object.components);
//   for (const auto& c : list) ...
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace ht {

template <class T>
class KeptCopies {
 public:
  class Copy {
   public:
    explicit Copy(KeptCopies& owner) : owner_(owner) {
      if (!owner_.spare_.empty()) {
        items_ = std::move(owner_.spare_.back());
        owner_.spare_.pop_back();
      }
    }
    template <class List>
    Copy(KeptCopies& owner, const List& list) : Copy(owner) {
      items_.assign(list.begin(), list.end());
    }
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;
    ~Copy() {
      // Released before the storage is handed back: a release may itself copy a list.
      items_.clear();
      owner_.spare_.push_back(std::move(items_));
    }
    void push_back(const T& item) { items_.push_back(item); }
    void push_back(T&& item) { items_.push_back(std::move(item)); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const T& operator[](size_t i) const { return items_[i]; }

   private:
    KeptCopies& owner_;
    std::vector<T> items_;
  };

  // A copy of `list` as it is now.
  template <class List>
  Copy Of(const List& list) {
    return Copy(*this, list);
  }
  // An empty copy to fill.
  Copy Empty() { return Copy(*this); }

 private:
  std::vector<std::vector<T>> spare_;
};

}  // namespace ht
