#!/usr/bin/perl
# What the guide, the manual pages and README say of the same things (the
# settings files, the logs, spreadsheets) is written once, in help/topics/,
# in the small part of Markdown that README uses: paragraphs, ``` blocks,
# tables whose first column names a thing, "- " lists, `code` and **bold**.
# This gives a topic as HTML (the guide) or roff (the manual pages), and puts
# each topic into README between its markers:
#   <!-- topic NAME: made from help/topics/NAME.md -->  ...  <!-- end of topic -->
#
#   topics.pl html TOPIC.md
#   topics.pl roff TOPIC.md
#   topics.pl readme README.md TOPICS_FOLDER [--check]
# With --check, README is left alone and the exit status is 1 where a topic
# in it is not what its file says.
# Core Perl only: perl-base is on every Debian system.
use strict;
use warnings;

sub read_file {
  my ($path) = @_;
  open(my $in, '<:raw', $path) or die "$path: $!\n";
  local $/;
  my $text = <$in>;
  close($in);
  return $text;
}

# The blocks of a topic: [paragraph, text], [code, text], [table, rows],
# [list, items].
sub blocks {
  my @lines = split(/\n/, $_[0], -1);
  my @blocks;
  my $i = 0;
  while ($i < @lines) {
    my $line = $lines[$i];
    if ($line =~ /^\s*$/) {
      ++$i;
    } elsif ($line =~ /^```/) {
      my @code;
      ++$i;
      while ($i < @lines && $lines[$i] !~ /^```/) { push(@code, $lines[$i++]); }
      ++$i;
      push(@blocks, ['code', join("\n", @code)]);
    } elsif ($line =~ /^\|/) {
      my @rows;
      while ($i < @lines && $lines[$i] =~ /^\|/) {
        my $row = $lines[$i++];
        next if $row =~ /^\|[-| :]+\|$/;
        $row =~ s/^\|\s*//;
        $row =~ s/\s*\|$//;
        push(@rows, [split(/\s*\|\s*/, $row)]);
      }
      push(@blocks, ['table', \@rows]);
    } elsif ($line =~ /^- /) {
      my @items;
      while ($i < @lines && $lines[$i] =~ /^(- |  \S)/) {
        if ($lines[$i] =~ /^- (.*)/) {
          push(@items, $1);
        } else {
          (my $more = $lines[$i]) =~ s/^\s+//;
          $items[-1] .= " $more";
        }
        ++$i;
      }
      push(@blocks, ['list', \@items]);
    } else {
      my @text;
      while ($i < @lines && $lines[$i] !~ /^\s*$/ && $lines[$i] !~ /^(```|\||- )/) { push(@text, $lines[$i++]); }
      push(@blocks, ['paragraph', join(' ', @text)]);
    }
  }
  return @blocks;
}

sub html_text {
  my ($text) = @_;
  $text =~ s/&/&amp;/g;
  $text =~ s/</&lt;/g;
  $text =~ s/>/&gt;/g;
  $text =~ s/"/&quot;/g;
  $text =~ s/`([^`]+)`/<code>$1<\/code>/g;
  $text =~ s/\*\*(.+?)\*\*/<b>$1<\/b>/g;
  return $text;
}

sub html {
  my @out;
  for my $block (@_) {
    my ($kind, $body) = @$block;
    if ($kind eq 'paragraph') {
      push(@out, '<p>' . html_text($body) . '</p>');
    } elsif ($kind eq 'code') {
      (my $code = $body) =~ s/&/&amp;/g;
      $code =~ s/</&lt;/g;
      $code =~ s/>/&gt;/g;
      push(@out, "<pre>$code</pre>");
    } elsif ($kind eq 'table') {
      my ($head, @rows) = @$body;
      push(@out, '<table>', '<tr>' . join('', map { '<th>' . html_text($_) . '</th>' } @$head) . '</tr>');
      push(@out, '<tr>' . join('', map { '<td>' . html_text($_) . '</td>' } @$_) . '</tr>') for @rows;
      push(@out, '</table>');
    } else {
      push(@out, '<ul>', (map { '<li>' . html_text($_) . '</li>' } @$body), '</ul>');
    }
  }
  return join("\n", @out) . "\n";
}

# A line of running text: a backslash is roff's escape, and a line may not
# start with a control character.
sub roff_line {
  my ($text) = @_;
  $text =~ s/^([.'])/\\&$1/;
  return $text;
}

sub roff_text {
  my ($text) = @_;
  $text =~ s/\\/\\e/g;
  $text =~ s/`([^`]+)`/\\fB$1\\fR/g;
  $text =~ s/\*\*(.+?)\*\*/\\fB$1\\fR/g;
  return roff_line($text);
}

sub roff {
  my @out;
  for my $block (@_) {
    my ($kind, $body) = @$block;
    if ($kind eq 'paragraph') {
      push(@out, '.PP', roff_text($body));
    } elsif ($kind eq 'code') {
      push(@out, '.PP', '.RS', '.nf');
      for my $line (split(/\n/, $body)) {
        $line =~ s/\\/\\e/g;
        push(@out, roff_line($line));
      }
      push(@out, '.fi', '.RE');
    } elsif ($kind eq 'table') {
      my ($head, @rows) = @$body;
      for my $row (@rows) {
        my ($name, @rest) = @$row;
        push(@out, '.TP', roff_text($name), roff_text(join('; ', @rest)));
      }
    } else {
      push(@out, '.IP \\(bu 2', roff_text($_)) for @$body;
    }
  }
  return join("\n", @out);
}

sub readme {
  my ($path, $folder, $check) = @_;
  my $text = read_file($path);
  my $made = $text;
  $made =~ s{(<!-- topic ([a-z-]+): made from help/topics/\2\.md -->\n).*?(<!-- end of topic -->)}
            {$1 . read_file("$folder/$2.md") . $3}gse;
  if ($check) {
    return 0 if $made eq $text;
    print STDERR "$path: a topic in it differs from help/topics/; run: perl help/topics.pl readme $path help/topics\n";
    return 1;
  }
  if ($made ne $text) {
    open(my $out, '>:raw', $path) or die "$path: $!\n";
    print $out $made;
    close($out) or die "$path: $!\n";
  }
  return 0;
}

my $mode = shift(@ARGV) // '';
if ($mode eq 'html') {
  print html(blocks(read_file($ARGV[0])));
} elsif ($mode eq 'roff') {
  print roff(blocks(read_file($ARGV[0])));
} elsif ($mode eq 'readme') {
  exit(readme($ARGV[0], $ARGV[1], ($ARGV[2] // '') eq '--check'));
} else {
  die "usage: topics.pl html|roff TOPIC.md, or topics.pl readme README.md TOPICS_FOLDER [--check]\n";
}
