#pragma once

#include <gtkmm.h>

namespace quillfen::gtk {

// The window's content: a plain widget whose children are placed by constraints alone.
class RootView final : public Gtk::Widget {
 public:
  RootView();
  RootView(const RootView&) = delete;
  RootView& operator=(const RootView&) = delete;
  ~RootView() override;

  void addSubview(Gtk::Widget& child);
  // Lets go of every child, which may outlive this view.
  void removeSubviews();

  enum class Attribute { top, bottom, leading, trailing, centerY, width };
  enum class Relation { equal, greaterOrEqual, lessOrEqual };
  // item.attribute (relation) other.attribute + constant; a null `other` is this view. Leading,
  // trailing and their constants follow the view's text direction at the time of the call: a
  // right-to-left layout is the mirror image of the left-to-right one.
  void addConstraint(Gtk::Widget& item, Attribute attribute, Relation relation, Gtk::Widget* other,
                     Attribute otherAttribute, double constant);
  // item.attribute (relation) constant; a preference only, that gives way to every required
  // constraint, when `required` is false.
  void addConstraint(Gtk::Widget& item, Attribute attribute, Relation relation, double constant,
                     bool required = true);

 private:
  Glib::RefPtr<Gtk::ConstraintLayout> layout_;
};

}  // namespace quillfen::gtk
